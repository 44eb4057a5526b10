#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"

namespace kinfolio::commands {

// One row of the command table: the name and a runner that decodes the
// arguments (in the row's order) and calls the command.
struct CommandEntry {
    std::string_view name;
    std::function<Reply(AppState&, const nlohmann::json& args)> run;
};

// The 21 commands, in a fixed order.
std::span<const CommandEntry> command_table();

// The text for an argument that is missing or does not decode.
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view reason);

// Builds a table row from the command's name, its handler and its argument
// kinds (see arguments.h). The handler receives the AppState and the decoded
// values in the order given and returns a Reply. Decoding stops at the first
// missing key or bad value, which answers with argument_error_text and never
// reaches the handler (so argument errors win over the lock guard).
template <typename Handler, typename... Kinds>
CommandEntry make_command(std::string_view name, Handler handler, Kinds... kinds) {
    return {name, [name, handler, kinds...](AppState& state, const nlohmann::json& args) -> Reply {
                std::optional<Reply> failure;
                [[maybe_unused]] auto decode = [&](const auto& kind) -> std::optional<typename std::decay_t<decltype(kind)>::Value> {
                    if (failure) {
                        return std::nullopt;
                    }
                    // find() gives end() for a value that is not an object.
                    const auto found = args.find(kind.key);
                    if (found == args.end()) {
                        failure = Reply::failure(argument_error_text(name, kind.key, "missing key"));
                        return std::nullopt;
                    }
                    auto value = kind.read(*found);
                    if (!value) {
                        failure = Reply::failure(argument_error_text(name, kind.key, value.error()));
                        return std::nullopt;
                    }
                    return std::move(*value);
                };
                // Braced initialisation evaluates its elements left to right,
                // so the keys are decoded in table order.
                std::tuple<std::optional<typename Kinds::Value>...> values{decode(kinds)...};
                if (failure) {
                    return std::move(*failure);
                }
                return std::apply(
                    [&](auto&... value) { return handler(state, std::move(*value)...); }, values);
            }};
}

}  // namespace kinfolio::commands
