#include "crypto/key_handling.h"
