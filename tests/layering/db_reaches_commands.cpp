#include "commands/dispatcher.h"
