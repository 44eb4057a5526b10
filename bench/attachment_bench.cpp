// add_attachment25m: add_attachment of a 25 MiB file, from the request text
// as the window's command queue hands it over (its buffer taken) to the
// reply, against writing the same bytes to SQLite raw: one prepared insert
// of the row with its blob, in one transaction, on a connection with the
// app's settings. Each repetition starts without the file (deleted outside
// the timing).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "db/sqlite_transaction.h"
#include "models/attachment_rules.h"
#include "models/json_text.h"

namespace kinfolio::bench {
namespace {

constexpr const char* kRecordId = "record-0";

// 25 MiB of random bytes (nothing in them for the store to squeeze).
const std::string& file_bytes() {
    static const std::string bytes = [] {
        std::string made(static_cast<std::size_t>(attachment_rules::kMaxFileBytes), '\0');
        std::mt19937_64 random(25);
        for (std::size_t at = 0; at + 8 <= made.size(); at += 8) {
            const std::uint64_t word = random();
            std::memcpy(made.data() + at, &word, 8);
        }
        return made;
    }();
    return bytes;
}

// A database with one member and one record to attach the file to.
struct Target {
    BenchDatabase database{{.members = 1}};
    Target() {
        const MedicalRecord record = bench_record(kRecordId, "member-0", "2024-05-01");
        database.call("create_record", {{"record", nlohmann::json::parse(json_text::to_text(record))}});
    }
};

BenchDatabase& database() {
    static Target made;
    return made.database;
}

void delete_files(benchmark::State& state, sqlite3* connection) {
    state.PauseTiming();
    if (sqlite3_exec(connection, "DELETE FROM attachments; UPDATE medical_records SET attachments = '[]'",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(connection));
    }
    state.ResumeTiming();
}

void BM_AddAttachment25MHandedOver(benchmark::State& state) {
    BenchDatabase& target = database();
    const std::string& bytes = file_bytes();
    const std::string request = std::string(R"({"cmd": "add_attachment", "args": {"recordId": ")") +
                                kRecordId +
                                R"(", "fileName": "体检报告.pdf", "mimeType": "application/pdf", "data": ")" +
                                crypto::base64::encode_padded(std::span<const uint8_t>(
                                    reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) +
                                "\"}}";
    for (auto _ : state) {
        delete_files(state, target.raw());
        state.PauseTiming();
        std::string buffer = request;
        state.ResumeTiming();
        const commands::Reply reply = commands::handle_request_taking_buffer(target.state(), buffer);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AddAttachment25MHandedOver)->Unit(benchmark::kMillisecond);

// The row the command writes, with the bytes bound as they are (no copy).
void BM_AddAttachment25MRawInsert(benchmark::State& state) {
    BenchDatabase& target = database();
    const std::string& bytes = file_bytes();
    const std::string digest = crypto::sha256_hex(bytes);
    auto connection = sqlite::Connection::open(target.path(), SQLITE_OPEN_READWRITE);
    if (!connection || !connection->execute_batch(schema::kConnectionPragmas)) {
        state.SkipWithError("cannot open the raw connection");
        return;
    }
    auto insert = connection->prepare(
        "INSERT INTO attachments (id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, "
        "added_at, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert) {
        state.SkipWithError(insert.error().c_str());
        return;
    }
    for (auto _ : state) {
        delete_files(state, target.raw());
        auto transaction = sqlite::Transaction::begin(*connection, sqlite::Transaction::Mode::Write);
        const bool done =
            transaction &&
            insert->bind_all(std::string("0123456789abcdef0123456789abcdef"), std::string("record"),
                             std::string(kRecordId), std::string("体检报告.pdf"),
                             std::string("application/pdf"), static_cast<int64_t>(bytes.size()), digest,
                             std::string("2024-05-01T08:00:00.000Z")) &&
            insert->bind_blob(9, bytes) && insert->step() == sqlite::StepResult::Done;
        insert->reset();
        if (!done || !transaction->commit()) {
            state.SkipWithError(connection->last_error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AddAttachment25MRawInsert)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
