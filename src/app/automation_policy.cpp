// Compiled once per executable: KINFOLIO_ALLOW_AUTOMATION is 1 only for the
// test executable kinfolio-webdriver.

#include "app/app_context.h"

#ifndef KINFOLIO_ALLOW_AUTOMATION
#error "KINFOLIO_ALLOW_AUTOMATION must be defined (0 or 1)"
#endif

namespace kinfolio::app {

shell::Automation automation_policy() {
    return KINFOLIO_ALLOW_AUTOMATION ? shell::Automation::Allowed : shell::Automation::Refused;
}

}  // namespace kinfolio::app
