#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"
#include "commands/replies.h"
#include "commands/wire_types.h"

namespace kinfolio::commands {

// Whether a command is served while the application is locked.
enum class Access {
    Open,      // served in any state (the master-password commands)
    Unlocked,  // refused with "应用已锁定" while no data key is held
};

// A call whose arguments have been decoded: running it runs the command. It
// may refer to the arguments it was decoded from (arguments::TextView), so it
// runs while they are alive.
using Invocation = std::move_only_function<Reply(AppState&)>;

// One argument as the page sends it: its key, the type of its value on the
// bridge (wire_types.h) and whether it may be left out.
struct ArgumentShape {
    std::string_view key;
    std::string (*type)();
    bool may_be_left_out = false;
};

// One row of the command table: the name, whether it needs the unlocked
// state, a decoder that reads the arguments (in the row's order) into an
// Invocation, or fails with the argument error, and the row's shape for the
// page's contract: its arguments and the type of its answer.
struct CommandEntry {
    std::string_view name;
    Access access;
    std::function<Result<Invocation>(const nlohmann::json& args)> decode;
    std::vector<ArgumentShape> arguments;
    std::string (*answer)();
    // decode for arguments the caller hands over (a request it read and
    // drops afterwards): an argument of a kind that can take its value
    // (arguments::TakenText) moves it out of `args` instead of copying it.
    std::function<Result<Invocation>(nlohmann::json& args)> decode_taking;
};

// The commands, in a fixed order.
std::span<const CommandEntry> command_table();

// The shape of an argument of kind `Kind` (arguments.h).
template <typename Kind>
ArgumentShape shape_of(const Kind& kind) {
    using Value = typename Kind::Value;
    if constexpr (requires { Kind::kMayBeLeftOut; }) {
        return {kind.key, &wire::type_of<typename Value::value_type>, true};
    } else {
        return {kind.key, &wire::type_of<Value>, false};
    }
}

// Builds a table row from the command's name, its access, its handler and
// its argument kinds (see arguments.h). The handler receives the AppState
// and the decoded values in the order given and returns its result (nothing,
// a value or a Result, which replies.h turns into the reply); the type it
// returns is the row's answer type. Decoding
// stops at the first missing key (unless its kind is Optional) or bad value,
// which is an AppError::Argument naming the key and the command.
template <typename Handler, typename... Kinds>
CommandEntry make_command(std::string_view name, Access access, Handler handler, Kinds... kinds) {
    using Answer = std::invoke_result_t<Handler&, AppState&, typename Kinds::Value...>;
    static_assert(!std::is_same_v<Answer, Reply>,
                  "a handler returns its result, so the row knows its answer type");
    // `args` is const (each value read, copied where it must be) or not
    // (a value of a kind that can take it is moved out).
    auto decode = [name, handler, kinds...](auto& args) -> Result<Invocation> {
        constexpr bool kMayTake = !std::is_const_v<std::remove_reference_t<decltype(args)>>;
        std::optional<AppError> failure;
        [[maybe_unused]] auto read =
            [&](const auto& kind) -> std::optional<typename std::decay_t<decltype(kind)>::Value> {
            using Value = typename std::decay_t<decltype(kind)>::Value;
            if (failure) {
                return std::nullopt;
            }
            // find() gives end() for a value that is not an object.
            const auto found = args.find(kind.key);
            if (found == args.end()) {
                if constexpr (requires { std::decay_t<decltype(kind)>::kMayBeLeftOut; }) {
                    return std::optional<Value>(std::in_place);  // an Optional left out: an empty value
                }
                failure = AppError::argument(name, kind.key, "缺少此参数");
                return std::nullopt;
            }
            auto value = [&] {
                if constexpr (kMayTake && requires { kind.take(*found); }) {
                    return kind.take(*found);
                } else {
                    return kind.read(*found);
                }
            }();
            if (!value) {
                failure = AppError::argument(name, kind.key, std::move(value.error()));
                return std::nullopt;
            }
            // In place: a value that is itself an empty optional stays a value.
            return std::optional<Value>(std::in_place, std::move(*value));
        };
        // Braced initialisation evaluates its elements left to right, so the
        // keys are decoded in table order.
        std::tuple<std::optional<typename Kinds::Value>...> values{read(kinds)...};
        if (failure) {
            return fail(std::move(*failure));
        }
        return Invocation([handler, values = std::move(values)](AppState& state) mutable {
            return std::apply(
                [&](auto&... value) {
                    if constexpr (std::is_void_v<Answer>) {
                        handler(state, std::move(*value)...);
                        return Reply::success("null");
                    } else {
                        return reply_from(handler(state, std::move(*value)...));
                    }
                },
                values);
        });
    };
    return {name,
            access,
            [decode](const nlohmann::json& args) { return decode(args); },
            {shape_of(kinds)...},
            &wire::type_of<Answer>,
            [decode](nlohmann::json& args) { return decode(args); }};
}

}  // namespace kinfolio::commands
