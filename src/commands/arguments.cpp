/*
 * Turns a JSON value's type into the Chinese noun that the argument readers append to their
 * refusal of a wrongly typed value.
 */
#include "commands/arguments.h"

namespace kinfolio::commands::arguments {

std::string_view json_type_name(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "空值 null";
        case nlohmann::json::value_t::object:
            return "对象";
        case nlohmann::json::value_t::array:
            return "数组";
        case nlohmann::json::value_t::string:
            return "文本";
        case nlohmann::json::value_t::boolean:
            return "布尔值";
        // The library stores these as three types, but the message uses one word for 1, -1 and 1.5
        // alike.
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "数字";
        default:
            return "无法识别的值";
    }
}

}  // namespace kinfolio::commands::arguments
