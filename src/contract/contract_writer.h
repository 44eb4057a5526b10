#pragma once

#include <span>
#include <string>

#include "commands/command_table.h"

namespace kinfolio::contract {

// The page's side of the bridge as one TypeScript module, written from the
// core's own tables: the word lists (models/field_rules.h) as constant
// arrays with their union types, the records and replies (their
// descriptions) as interfaces, the fixed texts of the core's errors that the
// page recognises as named constants, and `Commands`, each command's
// argument object and answer type (`commands`, in table order).
std::string contract_text(std::span<const commands::CommandEntry> commands);

}  // namespace kinfolio::contract
