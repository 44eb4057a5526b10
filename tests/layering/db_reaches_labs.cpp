#include "labs/lab_catalogue.h"
