#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite_connection.h"
#include "errors/app_error.h"
#include "models/search_hit.h"

namespace kinfolio::search_index {

// One kind of row the search finds: the table it lives in (with `id` and
// `member_id` columns), the columns whose text is searched, the column the
// hit is titled by and the one it is dated by. A new source is one row
// here plus, in its schema step, the three triggers that queue its rows
// (see schema::kVersion10) and the queueing of the rows it already holds.
struct Source {
    std::string_view kind;
    std::string_view table;
    std::array<std::string_view, 4> text_columns;
    std::string_view title_column;
    std::string_view date_column;
};

inline constexpr Source kSources[] = {
    {"record", "medical_records", {"title", "hospital", "doctor", "content"}, "title", "date"},
};

// The most hits one search answers.
inline constexpr int kMaxHits = 50;

// Writes again the entry of every row in search_queue (or removes it, for a
// row that is gone) and empties the queue, in one transaction. Nothing to do
// when the queue is empty.
Result<void> settle(sqlite::Connection& connection);

// Forgets every entry and queued row, leaving nothing of their terms in the
// index's pages (FTS5's delete-all). Run inside the caller's transaction.
Result<void> clear(sqlite::Connection& connection);

// The rows whose texts hold every term of `query` (text/search_terms.h),
// of member `member_id` or, when it is "", of every member: the best
// matches first, then the latest. Nothing for a query without terms.
Result<std::vector<SearchHit>> find(sqlite::Connection& connection, std::string_view query,
                                    const std::string& member_id);

}  // namespace kinfolio::search_index
