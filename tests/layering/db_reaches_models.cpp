#include "models/records.h"
#include "errors/app_error.h"
#include "text/utf8.h"

int db_probe();
