/*
 * Builds only where the error, model and text headers are all reachable.
 */
#include "errors/app_error.h"
#include "models/records.h"
#include "text/utf8.h"

int db_probe();
