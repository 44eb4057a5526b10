// unlock: the command against its floor, two raw Argon2id computations with
// the same parameters (the verifier check and the key derivation).

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "bench_fixture.h"

namespace kinfolio::bench {
namespace {

void BM_UnlockCommand(benchmark::State& state) {
    // The constructor has already set the password that the request sends. Nothing locks the state
    // between iterations, so each one repeats the unlock on the same state.
    BenchDatabase database;
    const std::string request = R"({"cmd": "unlock", "args": {"password": "benchmark password"}})";
    for (auto _ : state) {
        const commands::Reply reply = commands::handle_request(database.state(), request);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply.body.data());
    }
}
// An iteration is slow, so the minimum of two seconds gathers more of them for the average.
BENCHMARK(BM_UnlockCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TwoRawArgon2id(benchmark::State& state) {
    const std::string password = "benchmark password";
    const std::array<uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<uint8_t, 32> output{};
    for (auto _ : state) {
        for (int run = 0; run < 2; ++run) {
            // The first three arguments are passes, memory in KiB and lanes: 2 passes over 19,456
            // KiB (19 MiB) in one lane. They must match the command's own parameters for the
            // comparison to hold.
            argon2id_hash_raw(2, 19456, 1, password.data(), password.size(), salt.data(), salt.size(),
                              output.data(), output.size());
            benchmark::DoNotOptimize(output.data());
        }
    }
}
BENCHMARK(BM_TwoRawArgon2id)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kinfolio::bench
