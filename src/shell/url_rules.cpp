/*
 * Decides by plain prefix and scheme comparison, without parsing whole URIs, where the view may go
 * and which links may leave it.
 */
#include "shell/url_rules.h"

#include <cctype>

namespace kinfolio::shell {

bool navigation_allowed(std::string_view uri, std::string_view origin) {
    // Every text starts with an empty prefix, so an empty origin would otherwise admit any URI.
    if (origin.empty())
        return false;
    if (uri.starts_with(origin))
        return true;
    return uri.starts_with("blob:") && uri.substr(5).starts_with(origin);
}

std::string uri_scheme(std::string_view uri) {
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    std::string scheme;
    for (char c : uri) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ':')
            return scheme;
        const bool allowed = std::isalpha(byte) ||
                             (!scheme.empty() && (std::isdigit(byte) || c == '+' || c == '-' || c == '.'));
        if (!allowed)
            return {};
        scheme += static_cast<char>(std::tolower(byte));
    }
    return {};
}

bool link_scheme_allowed(std::string_view uri, std::span<const std::string> schemes) {
    const std::string scheme = uri_scheme(uri);
    if (scheme.empty())
        return false;
    for (const std::string& allowed : schemes) {
        if (scheme == allowed)
            return true;
    }
    return false;
}

}  // namespace kinfolio::shell
