#pragma once

#include <array>
#include <string_view>

// The children's immunization schedule the due list is computed from: one
// table, in this file alone, so a new edition of the programme is a change
// here and nowhere else. Compiled in (not a data file read at run time) so
// that it can be neither missing nor malformed when the app runs, and its
// consistency is checked by the compiler and the tests.

namespace kinfolio::due {

// The programme this table follows.
inline constexpr std::string_view kScheduleEdition =
    "国家免疫规划儿童免疫程序（2021年版），含2025年1月1日起施行的百白破程序调整";

// The schedule is listed for members younger than this many months (the
// last doses fall due at 6 years and stay due until the 7th birthday).
inline constexpr int kScheduleAgeLimitMonths = 7 * 12;

// One dose: the vaccine's short name (as the programme names it), the dose
// number (from 1) and the age it is due at, in months after the birth date.
struct ScheduledDose {
    std::string_view vaccine;
    int dose;
    int age_months;
};

// Birth is 0 months, 2 years 24, 6 years 72. Since 2025-01-01 百白破 is given
// at 2, 4, 6 and 18 months and 6 years (before: 3, 4, 5, 18 months and a
// 白破 dose at 6 years).
inline constexpr std::array<ScheduledDose, 22> kSchedule = {{
    {"乙肝", 1, 0},        {"乙肝", 2, 1},      {"乙肝", 3, 6},      {"卡介苗", 1, 0},  {"脊灰灭活", 1, 2},
    {"脊灰灭活", 2, 3},    {"脊灰减毒", 1, 4},  {"脊灰减毒", 2, 48}, {"百白破", 1, 2},  {"百白破", 2, 4},
    {"百白破", 3, 6},      {"百白破", 4, 18},   {"百白破", 5, 72},   {"麻腮风", 1, 8},  {"麻腮风", 2, 18},
    {"乙脑减毒", 1, 8},    {"乙脑减毒", 2, 24}, {"A群流脑", 1, 6},   {"A群流脑", 2, 9}, {"A群C群流脑", 1, 36},
    {"A群C群流脑", 2, 72}, {"甲肝减毒", 1, 18},
}};

}  // namespace kinfolio::due
