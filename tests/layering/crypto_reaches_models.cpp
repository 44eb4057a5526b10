#include "models/records.h"
