#include "app/setup.h"

#include "text/utf8.h"

namespace kinfolio::app {

std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const HomeSources& sources,
                                                                     std::string_view app_id) {
    auto directory = resolve_data_directory(sources, app_id);
    if (!directory) return std::unexpected(directory.error());
    create_data_directory(*directory);

    const std::string path = (*directory / kDatabaseFileName).string();
    if (!text::is_valid_utf8(path)) return std::unexpected("the database path is not valid UTF-8: " + path);

    auto database = Database::open(path);
    if (!database) return std::unexpected(database.error().describe());

    // AppState holds mutexes and cannot move: build it in place.
    auto state = std::make_shared<AppState>();
    state->database = std::move(*database);
    return state;
}

}  // namespace kinfolio::app
