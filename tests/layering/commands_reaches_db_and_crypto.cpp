/*
 * Builds only where the backup, command, crypto and database headers are reachable.
 */
#include "backup/document.h"
#include "commands/dispatcher.h"
#include "crypto/key_handling.h"
#include "db/database.h"

int commands_probe();
