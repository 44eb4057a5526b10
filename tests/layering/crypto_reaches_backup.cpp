#include "backup/envelope.h"
