#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/context.h"

namespace kinfolio::app {

// The application identifier; also the data directory's name.
inline constexpr std::string_view kApplicationId = "org.kinfolio.Mendora";

// Builds the shell context from what is compiled into the program: the
// configuration and window, the embedded page with its policy, and the
// window's grant (the link opener for http, https, mailto and tel). Fails
// when the embedded page has no entry page.
std::expected<shell::Context, std::string> produce_context(shell::Automation automation);

// Whether this executable lets WebDriver drive its window: Refused in the
// product, Allowed only in the test executable kinfolio-webdriver (the one
// source file compiled differently for it).
shell::Automation automation_policy();

}  // namespace kinfolio::app
