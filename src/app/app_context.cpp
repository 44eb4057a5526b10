/*
 * Fills in the shell context in one pass: the fixed configuration, then the embedded assets, then
 * what depends on them. The entry page check and the content security policy both read the assets,
 * so these are loaded first.
 */
#include "app/app_context.h"

namespace kinfolio::app {

std::expected<shell::Context, std::string> produce_context(shell::Automation automation) {
    shell::Context context;
    context.config = {
        .product_name = "Mendora",
        .version = "1.0.0",
        .identifier = std::string(kApplicationId),
        .entry_page = "index.html",
#ifdef KINFOLIO_DEV_SERVER
        .dev_server_url = "http://localhost:1420/",
#else
        .dev_server_url = "",
#endif
        .window = {.label = "main",
                   .title = "Mendora",
                   .width = 960,
                   .height = 680,
                   .min_width = 800,
                   .min_height = 560,
                   .resizable = true,
                   .centred = true},
    };
    context.assets = shell::embedded_assets();
    // Assets are looked up by a path with a leading slash, so "index.html" is sought as
    // "/index.html".
    if (!shell::find_asset(context.assets, "/" + context.config.entry_page)) {
        return std::unexpected("the embedded page has no " + context.config.entry_page);
    }
    context.content_security_policy = shell::content_security_policy(context.assets);
    // The label has to equal the window's label above for the grant to apply to it.
    context.grants = {{.window_label = "main", .link_opener_schemes = {"http", "https", "mailto", "tel"}}};
    context.automation = automation;
    return context;
}

}  // namespace kinfolio::app
