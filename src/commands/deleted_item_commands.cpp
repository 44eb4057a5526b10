/*
 * Lists the deleted items after purging expired ones; a failed purge stops the listing, and
 * read-only databases skip it.
 */
#include "commands/deleted_item_commands.h"

namespace kinfolio::commands {

Result<std::vector<DeletedItem>> list_deleted_items(AppState& state) {
    if (!state.database->read_only()) {
        KF_TRY(state.database->purge_expired_deleted_items());
    }
    return state.database->list_deleted_items();
}

}  // namespace kinfolio::commands
