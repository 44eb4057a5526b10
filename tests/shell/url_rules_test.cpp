/*
 * Tables of addresses for two separate decisions: whether the page may navigate somewhere, judged
 * against one origin, and whether a link's scheme is on a granted list.
 */
#include "shell/url_rules.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace kinfolio::shell {
namespace {

TEST(NavigationAllowedTest, OnlyTheAppOriginAndItsBlobs) {
    const struct {
        std::string_view uri;
        bool allowed;
    } cases[] = {
        {"app://main/index.html", true},
        {"app://main/", true},
        {"blob:app://main/3f2a-77", true},
        {"app://main.evil/index.html", false},
        {"app://mainx/", false},
        {"app://other/index.html", false},
        {"blob:https://example.com/3f2a", false},
        {"https://example.com/", false},
        {"http://localhost:1420/", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"data:text/html,<p>x", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navigation_allowed(c.uri, kAppOrigin), c.allowed) << c.uri;
    }
    // The origin is a parameter: the localhost address refused in the table passes once it is the
    // origin, here written with a trailing slash. An empty origin admits nothing.
    EXPECT_TRUE(navigation_allowed("http://localhost:1420/src/main.tsx", "http://localhost:1420/"));
    EXPECT_FALSE(navigation_allowed("app://main/index.html", ""));
}

// Schemes are compared whole and without regard to case: HTTP passes, httpx does not, and "https"
// with no colon has no scheme.
TEST(LinkSchemeAllowedTest, OnlyTheGrantedSchemes) {
    const std::array<std::string, 4> granted = {"http", "https", "mailto", "tel"};
    const struct {
        std::string_view uri;
        bool allowed;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"mailto:someone@example.com", true},
        {"tel:+86-10-1234", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"httpx://example.com/", false},
        {"app://main/index.html", false},
        {"smb://server/share", false},
        {" https://example.com/", false},  // no scheme starts with a blank
        {"//example.com/", false},
        {"https", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_scheme_allowed(c.uri, granted), c.allowed) << c.uri;
    }
}

}  // namespace
}  // namespace kinfolio::shell
