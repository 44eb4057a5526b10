#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kinfolio::crypto::phc {

// Checks the frame of a PHC string,
//   $<id>[$v=<version>][$<name>=<value>(,<name>=<value>)*][$<salt>[$<hash>]]
// with id and names of 1 to 32 characters [a-z0-9-], a decimal version,
// values and salt of [A-Za-z0-9/+.-], and the hash in unpadded Base64.
// Returns the algorithm identifier; the error is the parser's own message.
// Whether the algorithm can use the fields is for the hasher to decide.
std::expected<std::string_view, std::string> parse_identifier(std::string_view text);

// One "name=value" of the parameter field.
struct Parameter {
    std::string_view name;
    std::string_view value;
};

// The parameters of a string that parse_identifier accepts, in their
// order; empty when it has no parameter field.
std::vector<Parameter> parameters_of(std::string_view text);

}  // namespace kinfolio::crypto::phc
