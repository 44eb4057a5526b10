#pragma once

#include <cstdint>
#include <vector>

#include "commands/app_state.h"

namespace kinfolio::commands {

// The deleted items ("最近删除") as the page sees them.

// Purges the expired items (not on a database opened read-only, where they
// are only left out), then lists the rest, the latest deletion first.
Result<std::vector<DeletedItem>> list_deleted_items(AppState& state);

}  // namespace kinfolio::commands
