#include "commands/app_state.h"

namespace kinfolio {

Result<void> require_unlocked(const AppState& state) {
    if (!state.lock_state.is_unlocked()) {
        return fail(AppError::locked());
    }
    return {};
}

}  // namespace kinfolio
