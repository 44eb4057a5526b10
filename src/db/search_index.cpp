#include "db/search_index.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "db/statement_runner.h"
#include "text/search_terms.h"

namespace kinfolio::search_index {
namespace {

// The characters of context a snippet keeps before the match and from its start.
constexpr std::size_t kSnippetBefore = 12;
constexpr std::size_t kSnippetAfter = 36;

Result<sqlite::Statement> prepare(sqlite::Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return fail(AppError::storage(std::move(statement.error())));
    }
    return std::move(*statement);
}

// Runs `statement` (bound by the caller) to its end and rewinds it.
Result<void> run(sqlite::Connection& connection, sqlite::Statement& statement) {
    const auto step = statement.step();
    statement.reset();
    if (step == sqlite::StepResult::Error) {
        return fail(AppError::storage(connection.last_error()));
    }
    return {};
}

const Source* source_of(std::string_view kind) {
    const auto found = std::ranges::find(kSources, kind, &Source::kind);
    return found == std::ranges::end(kSources) ? nullptr : &*found;
}

int column_count(const Source& source) {
    return static_cast<int>(
        std::ranges::count_if(source.text_columns, [](std::string_view column) { return !column.empty(); }));
}

std::string text_columns_sql(const Source& source, std::string_view prefix) {
    std::string sql;
    for (const std::string_view column : source.text_columns) {
        if (column.empty()) {
            continue;
        }
        sql += ", ";
        sql += prefix;
        sql += column;
    }
    return sql;
}

// The statements settle() runs for every queued row.
struct SettleStatements {
    sqlite::Statement old_entry;
    sqlite::Statement forget_terms;
    sqlite::Statement forget_entry;
    sqlite::Statement add_entry;
    sqlite::Statement add_terms;
};

Result<SettleStatements> prepare_settle(sqlite::Connection& connection) {
    SettleStatements s;
    KF_TRY_ASSIGN(s.old_entry, prepare(connection,
                                       "SELECT id, words, pairs FROM search_entries "
                                       "WHERE kind = ?1 AND item_id = ?2"));
    KF_TRY_ASSIGN(s.forget_terms, prepare(connection,
                                          "INSERT INTO search_text (search_text, rowid, words, pairs) "
                                          "VALUES ('delete', ?1, ?2, ?3)"));
    KF_TRY_ASSIGN(s.forget_entry, prepare(connection, "DELETE FROM search_entries WHERE id = ?1"));
    KF_TRY_ASSIGN(s.add_entry, prepare(connection,
                                       "INSERT INTO search_entries (kind, item_id, member_id, words, pairs) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id"));
    KF_TRY_ASSIGN(s.add_terms, prepare(connection,
                                       "INSERT INTO search_text (rowid, words, pairs) "
                                       "VALUES (?1, ?2, ?3)"));
    return s;
}

// Removes the entry of (kind, id), if there is one, terms included.
Result<void> forget(sqlite::Connection& connection, SettleStatements& s, const std::string& kind,
                    const std::string& id) {
    if (!s.old_entry.bind_all(kind, id)) {
        return fail(AppError::storage(connection.last_error()));
    }
    const auto step = s.old_entry.step();
    if (step == sqlite::StepResult::Error) {
        s.old_entry.reset();
        return fail(AppError::storage(connection.last_error()));
    }
    if (step == sqlite::StepResult::Done) {
        s.old_entry.reset();
        return {};
    }
    int64_t rowid = 0;
    std::string words, pairs;
    const bool read = s.old_entry.read_int64(0, rowid) && s.old_entry.read_text(1, words) &&
                      s.old_entry.read_text(2, pairs);
    s.old_entry.reset();
    if (!read) {
        return fail(AppError::storage("search_entries: 索引行无法读取"));
    }
    if (!s.forget_terms.bind_all(rowid, words, pairs)) {
        return fail(AppError::storage(connection.last_error()));
    }
    KF_TRY(run(connection, s.forget_terms));
    if (!s.forget_entry.bind_all(rowid)) {
        return fail(AppError::storage(connection.last_error()));
    }
    return run(connection, s.forget_entry);
}

// Writes the entry of (kind, id) from its row, when the row exists.
Result<void> index_row(sqlite::Connection& connection, SettleStatements& s, const Source& source,
                       sqlite::Statement& row_query, const std::string& kind, const std::string& id) {
    if (!row_query.bind_all(id)) {
        return fail(AppError::storage(connection.last_error()));
    }
    const auto step = row_query.step();
    if (step != sqlite::StepResult::Row) {
        row_query.reset();
        if (step == sqlite::StepResult::Error) {
            return fail(AppError::storage(connection.last_error()));
        }
        return {};  // the row is gone
    }
    std::string member_id;
    std::string texts;
    bool read = row_query.read_text(0, member_id);
    for (int column = 1; read && column <= column_count(source); ++column) {
        std::string text;
        read = row_query.read_text(column, text);
        texts += text;
        texts += '\n';
    }
    row_query.reset();
    if (!read) {
        return {};  // a row the stores cannot read is not searchable either
    }
    const search_terms::IndexTerms terms = search_terms::index_terms(texts);
    if (!s.add_entry.bind_all(kind, id, member_id, terms.words, terms.pairs) ||
        s.add_entry.step() != sqlite::StepResult::Row) {
        s.add_entry.reset();
        return fail(AppError::storage(connection.last_error()));
    }
    int64_t rowid = 0;
    const bool got_rowid = s.add_entry.read_int64(0, rowid);
    s.add_entry.step();  // RETURNING: finish the statement
    s.add_entry.reset();
    if (!got_rowid) {
        return fail(AppError::storage("search_entries: 无法读取新索引行"));
    }
    if (!s.add_terms.bind_all(rowid, terms.words, terms.pairs)) {
        return fail(AppError::storage(connection.last_error()));
    }
    return run(connection, s.add_terms);
}

struct Queued {
    std::string kind;
    std::string item_id;
};

std::string source_row_sql(const Source& source) {
    return "SELECT member_id" + text_columns_sql(source, "") + " FROM " + std::string(source.table) +
           " WHERE id = ?1";
}

}  // namespace

Result<void> settle(sqlite::Connection& connection) {
    const auto waiting = sqlite::count(connection, "SELECT EXISTS (SELECT 1 FROM search_queue)");
    if (!waiting) {
        return fail(AppError::storage(connection.last_error()));
    }
    if (*waiting == 0) {
        return {};
    }
    return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
        KF_TRY_ASSIGN(const auto queued,
                      sqlite::list<Queued>(connection, "SELECT kind, item_id FROM search_queue",
                                           [](const sqlite::Statement& row, Queued& out) {
                                               return row.read_text(0, out.kind) &&
                                                      row.read_text(1, out.item_id);
                                           }));
        KF_TRY_ASSIGN(auto statements, prepare_settle(connection));
        std::vector<sqlite::Statement> row_queries;
        for (const Source& source : kSources) {
            KF_TRY_ASSIGN(auto query, prepare(connection, source_row_sql(source)));
            row_queries.push_back(std::move(query));
        }
        for (const Queued& item : queued) {
            KF_TRY(forget(connection, statements, item.kind, item.item_id));
            if (const Source* source = source_of(item.kind)) {
                auto& row_query =
                    row_queries[static_cast<std::size_t>(source - std::ranges::begin(kSources))];
                KF_TRY(index_row(connection, statements, *source, row_query, item.kind, item.item_id));
            }
        }
        // Every queued row was read above, and this transaction holds the
        // write lock: no row was queued since.
        return sqlite::execute(connection, "DELETE FROM search_queue");
    });
}

Result<void> clear(sqlite::Connection& connection) {
    static constexpr const char* kClear[] = {
        "INSERT INTO search_text (search_text) VALUES ('delete-all')",
        "DELETE FROM search_entries",
        "DELETE FROM search_queue",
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
    struct Found {
        SearchHit hit;
        std::vector<std::string> texts;
    };
    std::vector<Found> found;
    for (const Source& source : kSources) {
        const std::string sql =
            "SELECT e.item_id, e.member_id, COALESCE(m.name, ''), r." + std::string(source.title_column) +
            ", r." + std::string(source.date_column) + text_columns_sql(source, "r.") +
            " FROM search_text JOIN search_entries e ON e.id = search_text.rowid JOIN " +
            std::string(source.table) +
            " r ON r.id = e.item_id LEFT JOIN family_members m ON m.id = e.member_id "
            "WHERE search_text MATCH ?1 AND e.kind = ?2 AND (?3 = '' OR e.member_id = ?3) ORDER BY r." +
            std::string(source.date_column) + " DESC, e.item_id LIMIT " + std::to_string(kMaxHits);
        const std::string kind(source.kind);
        KF_TRY_ASSIGN(auto rows,
                      sqlite::list<Found>(
                          connection, sql,
                          [&](const sqlite::Statement& row, Found& out) {
                              out.hit.kind = kind;
                              bool read = row.read_text(0, out.hit.id) &&
                                          row.read_text(1, out.hit.member_id) &&
                                          row.read_text(2, out.hit.member_name) &&
                                          row.read_text(3, out.hit.title) && row.read_text(4, out.hit.date);
                              for (int column = 5; read && column < 5 + column_count(source); ++column) {
                                  read = row.read_text(column, out.texts.emplace_back());
                              }
                              return read;
                          },
                          expression, kind, member_id));
        std::ranges::move(rows, std::back_inserter(found));
    }
    std::ranges::stable_sort(found, std::ranges::greater(), [](const Found& f) { return f.hit.date; });
    if (found.size() > static_cast<std::size_t>(kMaxHits)) {
        found.resize(kMaxHits);
    }
    std::vector<SearchHit> hits;
    hits.reserve(found.size());
    for (Found& item : found) {
        for (const auto& term : terms) {
            for (const std::string& text : item.texts) {
                item.hit.snippet = search_terms::snippet(text, term.folded, kSnippetBefore, kSnippetAfter);
                if (!item.hit.snippet.empty()) {
                    break;
                }
            }
            if (!item.hit.snippet.empty()) {
                break;
            }
        }
        hits.push_back(std::move(item.hit));
    }
    return hits;
}

}  // namespace kinfolio::search_index
