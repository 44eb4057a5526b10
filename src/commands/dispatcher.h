#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"

namespace kinfolio::commands {

// The answer to one call the dispatcher took: on success `body` is the
// result as JSON text ("null" for commands that return nothing); on failure
// it is the error text the page shows.
struct Reply {
    bool ok = false;
    std::string body;

    static Reply success(std::string json_text) { return {true, std::move(json_text)}; }
    static Reply failure(std::string error_text) { return {false, std::move(error_text)}; }
};

// Runs one call against the fixed command table (command_table()). Returns nullopt when
// `name` is not in the table (the caller answers with not_found_text). The
// arguments are decoded in table order before the command runs; a missing
// key or wrong JSON type fails with an argument error naming the key and
// the command, before the lock guard. A "state" key and unknown keys are
// ignored. `args` need not be an object (a non-object counts as having no keys).
std::optional<Reply> dispatch(AppState& state, std::string_view name, const nlohmann::json& args);

// Runs `call` and returns its reply; an exception it throws (an allocation
// that cannot be met, a library's exception) becomes an "内部错误: ..."
// reply instead. dispatch runs every command through it.
Reply answer_without_throwing(const std::function<Reply()>& call);

// The text for a command name that is not in the table.
std::string not_found_text(std::string_view name);

// Handles one request as the bridge and the command-line runner receive it:
// the JSON text {"cmd": NAME, "args": {...}}. Not-found names and malformed
// requests become failures. The text is read by read_request
// (request_reader.h), which unescapes a large string argument once.
// The texts parsed from the request are wiped once it is answered.
Reply handle_request(AppState& state, std::string_view request_json);

// handle_request for a request text the caller hands over (the window's
// command queue): read by read_request_in_place, so a large string argument
// is unescaped inside `request` itself and read there by the command.
// `request` is left empty, its bytes wiped.
Reply handle_request_taking_buffer(AppState& state, std::string& request);

// handle_request for a request buffer the caller hands over: the buffer is
// wiped (overwritten, not resized) once the request is answered, so a
// password it carried does not outlive the call. kinfolio-cmd passes every
// request through here; the window's shell passes its own through
// handle_request_taking_buffer.
Reply handle_request_and_wipe(AppState& state, std::span<char> request_json);

}  // namespace kinfolio::commands
