#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// The origin the page is served from, with its trailing slash.
inline constexpr std::string_view kAppOrigin = "app://main/";

// True when the view may navigate to `uri` (or open it as a new window):
// only the app's own origin `origin` ("app://main/") and Blob URLs created
// by it ("blob:app://main/…"). Everything else is refused.
bool navigation_allowed(std::string_view uri, std::string_view origin);

// The URI's scheme in lower case ("https" for "HTTPS://x"), or empty when
// the text does not start with a valid scheme followed by ':'.
std::string uri_scheme(std::string_view uri);

// True when the link opener may hand `uri` to the system: its scheme is one
// of `schemes` (compared case-insensitively).
bool link_scheme_allowed(std::string_view uri, std::span<const std::string> schemes);

}  // namespace kinfolio::shell
