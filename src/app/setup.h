#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app/data_directory.h"
#include "commands/app_state.h"

namespace kinfolio::app {

// The database file's name inside the data directory.
inline constexpr std::string_view kDatabaseFileName = "kinfolio.db";

// The setup step's work: resolves the data directory from `sources`,
// creates it (see create_data_directory), and opens "kinfolio.db" in it.
// Returns the new AppState (locked), or the start-up failure message:
// "无法获取应用数据目录", or Database::open's "message: cause".
std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const HomeSources& sources,
                                                                     std::string_view app_id);

}  // namespace kinfolio::app
