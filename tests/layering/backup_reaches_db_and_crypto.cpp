/*
 * Builds only where the crypto, database and model headers are all reachable.
 */
#include "crypto/key_handling.h"
#include "db/database.h"
#include "models/records.h"

int backup_probe();
