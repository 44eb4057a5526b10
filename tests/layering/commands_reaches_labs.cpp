#include "labs/lab_text_parser.h"
