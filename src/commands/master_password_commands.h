#pragma once

#include <expected>
#include <string>

#include "commands/app_state.h"

namespace kinfolio::commands {

// The four commands about the master password. Failures are the texts the
// page shows (AppError display texts or the plain texts "未设置主密码",
// "密码错误", or the Base64 decoder's message).

bool check_has_master_password(AppState& state);
std::expected<void, std::string> setup_master_password(AppState& state, const std::string& password);
std::expected<void, std::string> unlock(AppState& state, const std::string& password);
void lock(AppState& state);

}  // namespace kinfolio::commands
