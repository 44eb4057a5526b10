// libFuzzer target: arbitrary command names and argument texts against the
// real dispatcher and a real database file, locked and unlocked.
//
// Input layout: byte 0 chooses the lock state (odd = unlocked), the bytes up
// to the first newline are the command name, the rest is the arguments text
// (parsed as JSON; text that does not parse is dispatched as a JSON string).
// The arguments text is also read by the request reader with every string
// value decoded by the reader itself, and the request in a buffer handed
// over to it, which must give the same values.
//
// setup_master_password and unlock run two 19 MiB Argon2id computations per
// call, and export_encrypted_backup one of 64 MiB, which would cut the
// execution rate a hundredfold; their argument decoding is the same as every
// other text argument's, and their flows are covered by the unit tests, so
// the target skips them. Safety copies go to the target's own folder, so
// that wipes and restores run to their end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"
#include "commands/request_reader.h"
#include "crypto/key_handling.h"

namespace {

kinfolio::AppState* fuzz_state = nullptr;

kinfolio::AppState& state() {
    if (fuzz_state == nullptr) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinfolio-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        auto database = kinfolio::Database::open(pattern + "/kinfolio.db");
        if (!database) {
            std::abort();
        }
        fuzz_state = new kinfolio::AppState();
        fuzz_state->database = std::move(*database);
        fuzz_state->safety_copies = kinfolio::SafetyCopies::beside(pattern + "/kinfolio.db");
    }
    return *fuzz_state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    kinfolio::AppState& app = state();
    if (data[0] & 1) {
        (void)app.lock_state.unlock_with(kinfolio::crypto::random_secret(kinfolio::crypto::kKeyLength),
                                         app.lock_state.generation());
    } else {
        app.lock_state.lock();
    }

    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = input.find('\n');
    const std::string_view name = input.substr(0, newline);
    const std::string_view args_text =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    if (name == "setup_master_password" || name == "unlock" || name == "export_encrypted_backup") {
        return 0;
    }

    nlohmann::json args = nlohmann::json::parse(args_text, nullptr, /*allow_exceptions=*/false);
    // The request reader reads every text as the JSON library does, also
    // when it unescapes every string value itself.
    const nlohmann::json read = kinfolio::commands::read_request(args_text, 1);
    if (read.is_discarded() != args.is_discarded() || (!read.is_discarded() && read != args)) {
        std::abort();
    }
    if (args.is_discarded()) {
        args = std::string(args_text);
    }
    auto reply = kinfolio::commands::dispatch(app, name, args);
    if (reply && reply->ok) {
        // Every successful answer must be valid JSON.
        if (nlohmann::json::parse(reply->body, nullptr, false).is_discarded()) {
            std::abort();
        }
    }
    // The request path the bridge uses must never throw either.
    std::string request =
        R"({"cmd":)" +
        nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
        R"(,"args":)" + std::string(args_text) + "}";
    (void)kinfolio::commands::handle_request(app, request);
    // Read in its own buffer, the request's first string of four bytes or
    // more (the command's name, when it is that long) is decoded in place.
    const nlohmann::json parsed = nlohmann::json::parse(request, nullptr, /*allow_exceptions=*/false);
    std::string buffer = request;
    const nlohmann::json in_place = kinfolio::commands::read_request_in_place(buffer, 4);
    if (in_place.is_discarded() != parsed.is_discarded() ||
        (!in_place.is_discarded() && in_place != parsed) || !buffer.empty()) {
        std::abort();
    }
    return 0;
}
