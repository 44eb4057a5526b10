/*
 * Keeps a full-text index in step with several source tables and answers searches over it. A write
 * to a source table fires a TEMP trigger that replaces the row's entry in search_entries, and a
 * second pair of triggers carries that change into search_text, the FTS5 table that find matches
 * against. The SQL functions of define_functions compute the terms of an entry, so they must exist
 * on the connection before a trigger fires or a reindex runs. Bulk writes take the triggers down,
 * rebuild the index and put them back, while find asks each source in turn and merges the answers
 * by date.
 */
#include "db/search_index.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

#include "db/statement_runner.h"
#include "text/search_terms.h"

namespace kinfolio::search_index {
namespace {

// The characters of context a snippet keeps before the match and from its start.
constexpr std::size_t kSnippetBefore = 12;
constexpr std::size_t kSnippetAfter = 36;

// Source::texts has four fixed slots, and a source with fewer texts leaves the rest "", which are
// dropped here. The indexing SQL, hits_sql and the column count in find all go through this list,
// so they agree on how many texts a source has: four for a record, one for an attachment.
std::vector<std::string_view> texts_of(const Source& source) {
    std::vector<std::string_view> texts;
    for (const std::string_view text : source.texts) {
        if (!text.empty()) {
            texts.push_back(text);
        }
    }
    return texts;
}

// The separator depends on `out` being non-empty, so a leading empty part would get none after it;
// texts_of has already dropped empty parts.
std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

// For an attachment this gives search_terms(r.file_name). A lab panel's third argument is itself a
// call of search_lab_tests, so that function runs first and its lines are then turned into terms.
std::string terms_sql(const Source& source) {
    return "search_terms(" + joined(texts_of(source), ", ") + ")";
}

// The statement that writes the entries of `source`'s rows picked by
// `where` (a condition on its row `r`, or "" for every row).
std::string entries_sql(const Source& source, std::string_view where) {
    // Only the source's own table is selected here, as `r`, without the joins of `from`. A
    // source's `texts` may therefore use columns of `r` and subqueries, but not the aliases `o`
    // and `p`.
    return "INSERT INTO search_entries (kind, item_id, terms) SELECT '" + std::string(source.kind) +
           "', r.id, " + terms_sql(source) + " FROM " + std::string(source.table) + " r" +
           (where.empty() ? std::string() : " WHERE " + std::string(where)) + ";";
}

// The statements of a trigger body that write the entry of the row whose
// rowid is `row` (NEW.rowid), or remove the entry of item `item`.
std::string add_entry_sql(const Source& source, std::string_view row) {
    // The row is read back from its table by rowid instead of through the NEW columns, so the same
    // expressions over `r` serve a trigger and a full reindex. It works because the triggers are
    // AFTER triggers: the row is already stored.
    return entries_sql(source, "r.rowid = " + std::string(row));
}

// The kind is part of the condition so that an entry of another source with the same item id
// stays.
std::string remove_entry_sql(const Source& source, std::string_view item) {
    return "DELETE FROM search_entries WHERE kind = '" + std::string(source.kind) +
           "' AND item_id = " + std::string(item) + ";";
}

// For the record source and "added" the trigger is search_record_added, AFTER INSERT ON
// main.medical_records. write_in_bulk spells the same name pattern again to drop the triggers, so
// a change here must be made there too.
std::string trigger_sql(const Source& source, std::string_view name, std::string_view event,
                        std::string_view body) {
    return "CREATE TEMP TRIGGER search_" + std::string(source.kind) + "_" + std::string(name) + " AFTER " +
           std::string(event) + " ON main." + std::string(source.table) + " BEGIN " + std::string(body) +
           " END;";
}

std::string lab_test_lines(std::string_view results, std::string_view added_tests,
                           const LabTestWords& words) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an array.
    // Such a panel then has no test words, and the statement that writes it does not fail because
    // of them.
    const auto parsed = nlohmann::json::parse(results, nullptr, false);
    if (!parsed.is_array()) {
        return "";
    }
    // Missing or malformed `added_tests` ends as a value that is not an object, which the loop
    // below treats as no added tests.
    const auto added =
        added_tests.empty() ? nlohmann::json() : nlohmann::json::parse(added_tests, nullptr, false);
    std::string lines;
    for (const auto& result : parsed) {
        if (!result.is_object()) {
            continue;
        }
        const auto test = result.find("test");
        if (test == result.end() || !test->is_string()) {
            continue;
        }
        const auto& name = test->get_ref<const std::string&>();
        // `words` may be an empty std::function, in which case each test is searched as written.
        // The family's abbreviation is looked up only when the catalogue gave no words: "Zinc"
        // with {"Zinc":"Zn"} becomes "Zinc Zn".
        std::string line = words ? words(name) : std::string();
        if (line.empty()) {
            line = name;
            if (added.is_object()) {
                if (const auto abbreviation = added.find(name);
                    abbreviation != added.end() && abbreviation->is_string()) {
                    line += ' ';
                    line += abbreviation->get_ref<const std::string&>();
                }
            }
        }
        // The line break goes between tests only, so skipped results leave no blank lines.
        // snippet_of relies on it to cut a snippet from a single test.
        if (!lines.empty()) {
            lines += '\n';
        }
        lines += line;
    }
    return lines;
}

// A hit with the texts it was found in, kept together until find has decided which hits stay and
// cuts their snippets.
struct Found {
    SearchHit hit;
    std::vector<std::string> texts;
};

// Columns 0 to 6 are the fixed fields and the searched texts follow from column 7; find reads them
// by position, so the order here and there must change together. ?1 is the match expression, ?2
// the kind and ?3 the member id, where '' lets every member through.
std::string hits_sql(const Source& source) {
    std::string texts;
    for (const std::string_view text : texts_of(source)) {
        texts += ", ";
        texts += text;
    }
    // The LEFT JOIN keeps a hit whose member has no row, and COALESCE turns its NULL name into '',
    // because read_text refuses NULL. Each source may return kMaxHits rows, since all the latest
    // hits can come from one source.
    return "SELECT r.id, " + std::string(source.member) + ", COALESCE(m.name, ''), " +
           std::string(source.title) + ", " + std::string(source.date) + ", " + std::string(source.opens_id) +
           ", " + std::string(source.opens) + texts +
           " FROM search_text JOIN search_entries e ON e.id = search_text.rowid JOIN " +
           std::string(source.from) + " LEFT JOIN family_members m ON m.id = " + std::string(source.member) +
           " WHERE r.id = e.item_id AND search_text MATCH ?1 AND e.kind = ?2 AND (?3 = '' OR " +
           std::string(source.member) + " = ?3) ORDER BY " + std::string(source.date) + " DESC, r.id LIMIT " +
           std::to_string(kMaxHits);
}

// The snippet around the first term found in a line of `texts` (a panel's
// tests are a line each, so its snippet is the test that matched).
std::string snippet_of(const std::vector<std::string>& texts,
                       const std::vector<search_terms::QueryTerm>& terms) {
    // The terms are the outer loop, so the first term found in any text wins over a later term
    // that stands in an earlier text.
    for (const auto& term : terms) {
        for (const std::string& text : texts) {
            std::string_view rest = text;
            while (!rest.empty()) {
                // Without a further line break find gives npos, and min makes the end of the text
                // the end of the line.
                const std::size_t end = std::min(rest.find('\n'), rest.size());
                std::string snippet =
                    search_terms::snippet(rest.substr(0, end), term.folded, kSnippetBefore, kSnippetAfter);
                if (!snippet.empty()) {
                    return snippet;
                }
                // Steps past the line break, but never past the end, where remove_prefix would be
                // undefined. For "ab\ncd" the first round removes 3 characters and leaves "cd";
                // the second removes min(3, 2) = 2 and ends the loop.
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
        }
    }
    return "";
}

// FTS5's pending terms held in memory before they are written out, by
// default and while a restore indexes every row at once.
constexpr int kDefaultHashSize = 1024 * 1024;
constexpr int kBulkHashSize = 256 * 1024 * 1024;

// The TEMP triggers that keep search_text equal to search_entries.
constexpr const char* kWatchEntries =
    "CREATE TEMP TRIGGER search_entry_added AFTER INSERT ON main.search_entries BEGIN "
    "INSERT INTO search_text (rowid, terms) VALUES (NEW.id, NEW.terms); END;"
    "CREATE TEMP TRIGGER search_entry_removed AFTER DELETE ON main.search_entries BEGIN "
    "INSERT INTO search_text (search_text, rowid, terms) VALUES ('delete', OLD.id, OLD.terms); END;";
// There is no IF EXISTS, so dropping fails unless watch_sources has made these triggers on this
// connection.
constexpr const char* kUnwatchEntries =
    "DROP TRIGGER temp.search_entry_added; DROP TRIGGER temp.search_entry_removed;";

}  // namespace

Result<void> define_functions(sqlite::Connection& connection, LabTestWords words) {
    auto terms =
        connection.define_text_function("search_terms", -1, [](std::span<const std::string_view> texts) {
            std::size_t size = 0;
            for (const std::string_view text : texts) {
                size += text.size();
            }
            std::string all;
            // Only a first guess at the capacity; the string still grows when the terms need more.
            all.reserve(size * 2);
            for (const std::string_view text : texts) {
                search_terms::append_index_terms(all, text);
            }
            return all;
        });
    if (!terms) {
        return fail(AppError::storage(std::move(terms.error())));
    }
    // The closure owns `words` and lives as long as the function is registered, so whatever
    // `words` captures must stay valid that long.
    auto lab_tests = connection.define_text_function(
        "search_lab_tests", -1, [words = std::move(words)](std::span<const std::string_view> arguments) {
            // Registered with -1, the function can be called without arguments, so this check must
            // come before arguments[0]. A NULL argument arrives as "", which lab_test_lines
            // answers with "".
            if (arguments.empty()) {
                return std::string();
            }
            return lab_test_lines(arguments[0], arguments.size() > 1 ? arguments[1] : "", words);
        });
    if (!lab_tests) {
        return fail(AppError::storage(std::move(lab_tests.error())));
    }
    return {};
}

namespace {

// Every entry of `source`'s rows written again.
std::string reindex_all_sql(const Source& source) {
    // The old entries go first, or each row would end up with a second one. Both statements end in
    // a semicolon, so the text can stand directly in a trigger body.
    return "DELETE FROM search_entries WHERE kind = '" + std::string(source.kind) + "'; " +
           entries_sql(source, "");
}

// The TEMP triggers that index the lab panels again when a test the family
// added is added, renamed, given another abbreviation or deleted, as the
// panels naming it are found by its abbreviation.
std::string watch_added_tests_sql() {
    // kSources must keep its "lab_panel" row, as the result is used without comparing it to the
    // end.
    const auto panels =
        std::ranges::find(kSources, std::string_view("lab_panel"), [](const Source& s) { return s.kind; });
    const std::string body = reindex_all_sql(*panels);
    // The body names no NEW or OLD row: one changed test rewrites the entries of all panels, since
    // any of them may name it. The update trigger is limited to the two columns that
    // kPanelTestsText reads.
    return "CREATE TEMP TRIGGER search_lab_tests_added AFTER INSERT ON main.lab_tests BEGIN " + body +
           " END;"
           "CREATE TEMP TRIGGER search_lab_tests_changed AFTER UPDATE OF name, abbreviation ON "
           "main.lab_tests "
           "BEGIN " +
           body +
           " END;"
           "CREATE TEMP TRIGGER search_lab_tests_removed AFTER DELETE ON main.lab_tests BEGIN " +
           body + " END;";
}

constexpr const char* kUnwatchAddedTests =
    "DROP TRIGGER temp.search_lab_tests_added; DROP TRIGGER temp.search_lab_tests_changed; "
    "DROP TRIGGER temp.search_lab_tests_removed;";

}  // namespace

// The triggers are created without IF NOT EXISTS, so a second call on the same connection fails
// unless they were dropped in between, as write_in_bulk does.
Result<void> watch_sources(sqlite::Connection& connection) {
    std::string sql = kWatchEntries + watch_added_tests_sql();
    for (const Source& source : kSources) {
        sql += trigger_sql(source, "added", "INSERT", add_entry_sql(source, "NEW.rowid"));
        // `watched` includes the id, so an update can move a row to another id. Going from a to b,
        // the entry of a is removed, then any entry of b, and the stored row is written under b.
        // With the id unchanged, the second removal finds nothing.
        sql += trigger_sql(source, "changed", "UPDATE OF " + std::string(source.watched),
                           remove_entry_sql(source, "OLD.id") + remove_entry_sql(source, "NEW.id") +
                               add_entry_sql(source, "NEW.rowid"));
        sql += trigger_sql(source, "removed", "DELETE", remove_entry_sql(source, "OLD.id"));
    }
    if (auto made = connection.execute_batch(sql); !made) {
        return fail(AppError::storage(std::move(made.error())));
    }
    return {};
}

Result<void> write_in_bulk(sqlite::Connection& connection, const std::function<Result<void>()>& writes) {
    std::string unwatch = std::string(kUnwatchEntries) + kUnwatchAddedTests;
    for (const Source& source : kSources) {
        for (const char* name : {"added", "changed", "removed"}) {
            unwatch += "DROP TRIGGER temp.search_" + std::string(source.kind) + "_" + name + ";";
        }
    }
    // The triggers must be gone before `writes` runs, or every row written would still be indexed
    // on its own.
    if (auto dropped = connection.execute_batch(unwatch); !dropped) {
        return fail(AppError::storage(std::move(dropped.error())));
    }
    KF_TRY(writes());
    // Everything is removed, including entries of rows that `writes` did not touch, because
    // nothing recorded which ones changed. With the triggers down, search_text does not follow
    // these statements and is stale until the rebuild.
    std::string reindex = "DELETE FROM search_entries;";
    for (const Source& source : kSources) {
        reindex += entries_sql(source, "");
    }
    // FTS5 writes its pending terms out as a new segment each time they
    // pass its hash size (1 MiB), and merges the segments as they pile up:
    // for the rebuild the terms are held until the end and written as one
    // segment. The setting is kept in the index's own table, so the
    // default is set again in the same transaction.
    reindex += "INSERT INTO search_text (search_text, rank) VALUES ('hashsize', " +
               std::to_string(kBulkHashSize) + ");";
    // 'rebuild' discards the index and builds it again from the content table, so all entries must
    // be written before it.
    reindex += "INSERT INTO search_text (search_text) VALUES ('rebuild');";
    reindex += "INSERT INTO search_text (search_text, rank) VALUES ('hashsize', " +
               std::to_string(kDefaultHashSize) + ");";
    if (auto indexed = connection.execute_batch(reindex); !indexed) {
        return fail(AppError::storage(std::move(indexed.error())));
    }
    // The triggers come back last: made before the reindex, they would send each entry to
    // search_text one at a time, which the rebuild then does over again.
    return watch_sources(connection);
}

Result<void> clear(sqlite::Connection& connection) {
    // The entries go first, because the removal trigger sends a 'delete' with the old terms for
    // each of them, and FTS5 expects those terms to be still in the index. 'delete-all' then
    // empties what is left.
    static constexpr const char* kClear[] = {
        "DELETE FROM search_entries",
        "INSERT INTO search_text (search_text) VALUES ('delete-all')",
    };
    return sqlite::execute_each(connection, kClear);
}

Result<std::vector<SearchHit>> find(sqlite::Connection& connection, std::string_view query,
                                    const std::string& member_id) {
    const auto terms = search_terms::query_terms(query);
    const std::string expression = search_terms::match_expression(terms);
    if (expression.empty()) {
        return std::vector<SearchHit>();
    }
    std::vector<Found> found;
    for (const Source& source : kSources) {
        // Tells the row reader how many text columns follow the seven fixed ones: columns 7 to 10
        // for a record, only column 7 for an attachment.
        const int text_count = static_cast<int>(texts_of(source).size());
        const std::string kind(source.kind);
        KF_TRY_ASSIGN(auto rows, sqlite::list<Found>(
                                     connection, hits_sql(source),
                                     [&](const sqlite::Statement& row, Found& out) {
                                         out.hit.kind = kind;
                                         bool read = row.read_text(0, out.hit.id) &&
                                                     row.read_text(1, out.hit.member_id) &&
                                                     row.read_text(2, out.hit.member_name) &&
                                                     row.read_text(3, out.hit.title) &&
                                                     row.read_text(4, out.hit.date) &&
                                                     row.read_text(5, out.hit.opens_id) &&
                                                     row.read_text(6, out.hit.opens);
                                         // `read` stops the loop at the first column that is not
                                         // valid text, and its value is the reader's answer for
                                         // the row.
                                         for (int column = 7; read && column < 7 + text_count; ++column) {
                                             read = row.read_text(column, out.texts.emplace_back());
                                         }
                                         return read;
                                     },
                                     expression, kind, member_id));
        std::ranges::move(rows, std::back_inserter(found));
    }
    // Dates are compared as text, latest first. The sort is stable, so hits of the same date keep
    // the order of kSources and, within a source, the order by id from hits_sql.
    std::ranges::stable_sort(found, std::ranges::greater(), [](const Found& f) { return f.hit.date; });
    // Four sources can bring up to 200 rows together, which are cut to 50 here. Snippets are made
    // afterwards, so none is computed for a dropped hit.
    if (found.size() > static_cast<std::size_t>(kMaxHits)) {
        found.resize(kMaxHits);
    }
    std::vector<SearchHit> hits;
    hits.reserve(found.size());
    for (Found& item : found) {
        item.hit.snippet = snippet_of(item.texts, terms);
        hits.push_back(std::move(item.hit));
    }
    return hits;
}

}  // namespace kinfolio::search_index
