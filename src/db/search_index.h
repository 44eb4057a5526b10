#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite_connection.h"
#include "errors/app_error.h"
#include "models/search_hit.h"

namespace kinfolio::search_index {

// The words a lab result's test is found by (for a test of the catalogue:
// its name, abbreviation and other names), given the test as the result
// names it; "" for a test the catalogue does not hold (the family's own
// name, searched as written). The db layer does not read the catalogue:
// whoever opens the database hands this in.
using LabTestWords = std::function<std::string(std::string_view test)>;

// One kind of row the search finds. Every SQL text is over the row as `r`
// in `from` (which may join the row's owner as `o`):
// - `kind`: search_entries.kind, the hit's kind;
// - `table`: the table whose rows are indexed (`from` starts with it);
// - `texts`: the searched texts, each one SQL expression;
// - `watched`: the columns whose change indexes a row again;
// - `member`, `title`, `date`: whose the hit is, what it is called, its date;
// - `opens`, `opens_id`: what the page opens for the hit and its id, each
//   one SQL expression (a file opens the record or the lab panel that holds
//   it).
// A row is indexed in the statement that writes it (TEMP triggers made from
// this table on every connection that writes, see watch_sources), the
// schema step that made the index indexed the rows there were then, and a
// new source is one row here plus the indexing of its existing rows in its
// schema step (schema::kVersion10 shows how) and its word in
// rules::kSearchHitKinds.
struct Source {
    std::string_view kind;
    std::string_view table;
    std::string_view from;
    std::array<std::string_view, 4> texts;
    std::string_view watched;
    std::string_view member;
    std::string_view title;
    std::string_view date;
    std::string_view opens;
    std::string_view opens_id;
};

// A panel's searched test words: each result's test by the catalogue's
// words, and a test the family added also by its abbreviation (the added
// tests' names and abbreviations as one JSON object).
inline constexpr std::string_view kPanelTestsText =
    "search_lab_tests(r.results, (SELECT json_group_object(name, abbreviation) FROM lab_tests "
    "WHERE abbreviation <> ''))";

inline constexpr Source kSources[] = {
    {"record",
     "medical_records",
     "medical_records r",
     {"r.title", "r.hospital", "r.doctor", "r.content"},
     "id, title, hospital, doctor, content",
     "r.member_id",
     "r.title",
     "r.date",
     "'record'",
     "r.id"},
    {"lab_panel",
     "lab_panels",
     "lab_panels r",
     {"r.title", "r.hospital", kPanelTestsText, ""},
     "id, title, hospital, results",
     "r.member_id",
     "r.title",
     "r.date",
     "'lab_panel'",
     "r.id"},
    {"medication",
     "medications",
     "medications r",
     {"r.name", "r.reason", "r.prescriber", "r.notes"},
     "id, name, reason, prescriber, notes",
     "r.member_id",
     "r.name",
     "r.start_date",
     "'medication'",
     "r.id"},
    {"attachment",
     "attachments",
     "attachments r LEFT JOIN medical_records o ON r.owner_kind = 'record' AND o.id = r.owner_id "
     "LEFT JOIN lab_panels p ON r.owner_kind = 'lab_panel' AND p.id = r.owner_id",
     {"r.file_name", "", "", ""},
     "id, file_name",
     "COALESCE(o.member_id, p.member_id, '')",
     "r.file_name",
     "COALESCE(o.date, p.date, '')",
     "CASE r.owner_kind WHEN 'lab_panel' THEN 'lab_panel' ELSE 'record' END",
     "r.owner_id"},
};

// The most hits one search answers.
inline constexpr int kMaxHits = 50;

// Defines, on `connection`, the SQL functions the index is written with:
// search_terms(text, ...), the terms of its texts (text/search_terms.h),
// and search_lab_tests(results[, added]), the searched words of a panel's
// results (a JSON array of objects with "test"): each test's `words`, or
// the test as written when it has none, followed by its abbreviation when
// `added` (a JSON object of the family's tests' names and abbreviations)
// names it, one line each.
Result<void> define_functions(sqlite::Connection& connection, LabTestWords words);

// Makes the TEMP triggers that keep each source's entries: a row inserted,
// changed in a watched column or deleted has its entry written or removed
// in the same statement, whoever writes it through this connection (the
// stores, 最近删除's put-back, a member's deletion; a restore writes in
// bulk, below). Needs define_functions first.
Result<void> watch_sources(sqlite::Connection& connection);

// Many rows at once (a restore's replace or merge): writes `writes` with
// the TEMP triggers set aside, then indexes every source again in one pass
// (a statement per source), all inside the caller's transaction; a failure
// rolls the triggers' removal back with the rest. Row by row, FTS5 would
// write its pending terms out at every statement.
Result<void> write_in_bulk(sqlite::Connection& connection, const std::function<Result<void>()>& writes);

// Removes every entry and leaves nothing of their terms in the index's
// pages (FTS5's delete-all). Run inside the caller's transaction, after
// the rows were deleted.
Result<void> clear(sqlite::Connection& connection);

// The rows whose texts hold every term of `query` (text/search_terms.h),
// of member `member_id` or, when it is "", of every member: the latest
// first, at most kMaxHits. Nothing for a query without terms.
Result<std::vector<SearchHit>> find(sqlite::Connection& connection, std::string_view query,
                                    const std::string& member_id);

}  // namespace kinfolio::search_index
