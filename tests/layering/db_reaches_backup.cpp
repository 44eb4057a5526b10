#include "backup/document.h"
