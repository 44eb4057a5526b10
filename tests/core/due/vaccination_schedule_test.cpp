#include "due/vaccination_schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "due/vaccination_title.h"

namespace kinfolio::due {
namespace {

// An edit of the table keeps each vaccine's doses numbered 1, 2, ... in the
// order they fall due, and every vaccine is one a title can name.
TEST(VaccinationScheduleTest, DosesOfEachVaccineAreNumberedInTheOrderTheyFallDue) {
    std::map<std::string_view, const ScheduledDose*> last_of;
    for (const ScheduledDose& dose : kSchedule) {
        const ScheduledDose* last = last_of[dose.vaccine];
        EXPECT_EQ(dose.dose, last == nullptr ? 1 : last->dose + 1) << dose.vaccine;
        if (last != nullptr) {
            EXPECT_GT(dose.age_months, last->age_months) << dose.vaccine << " dose " << dose.dose;
        }
        EXPECT_LT(dose.age_months, kScheduleAgeLimitMonths) << dose.vaccine;
        last_of[dose.vaccine] = &dose;
        const auto named = read_vaccination_title(std::string(dose.vaccine) + "疫苗");
        ASSERT_TRUE(named.has_value()) << dose.vaccine;
        EXPECT_EQ(named->vaccine, dose.vaccine);
    }
    EXPECT_EQ(last_of.size(), 10u);
}

}  // namespace
}  // namespace kinfolio::due
