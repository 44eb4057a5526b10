#pragma once

#include <string>
#include <vector>

#include "shell/assets.h"

namespace kinfolio::shell {

// The window the shell creates when the event loop starts.
struct WindowConfig {
    std::string label;
    std::string title;
    int width = 0;  // inner size at creation, logical pixels
    int height = 0;
    int min_width = 0;  // the window cannot be made smaller than this
    int min_height = 0;
    bool resizable = true;
    bool centred = true;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;  // reverse-domain application id
    std::string entry_page;  // the page loaded from the asset table, e.g. "index.html"
    // When not empty the page is loaded from this development server
    // (http://localhost:1420/) instead of the embedded asset table.
    std::string dev_server_url;
    WindowConfig window;
};

// What one window may ask of the shell. The link opener acts only for a
// window holding a grant, and only for URLs of these schemes.
struct WindowGrant {
    std::string window_label;
    std::vector<std::string> link_opener_schemes;
};

// Whether a WebDriver session may take over the window. Only the test-only
// executable allows it: an automated view can be driven by anyone who can
// reach the inspector port the driver opens.
enum class Automation { Refused, Allowed };

// Everything compiled into the program that the shell needs to build the
// application: configuration, page files, the policy and the grants.
struct Context {
    AppConfig config;
    AssetTable assets;
    std::string content_security_policy;
    std::vector<WindowGrant> grants;
    Automation automation = Automation::Refused;
};

}  // namespace kinfolio::shell
