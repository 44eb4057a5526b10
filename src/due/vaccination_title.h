#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::due {

// What a 疫苗接种 record's title says: which vaccine of the schedule
// (vaccination_schedule.h) and, when it says so, which dose. Records carry no
// structured vaccine or dose, so this is read from the title the family
// typed: "乙肝疫苗 第2针", "百白破第三剂", "麻腮风（第２剂）", "MMR 2针", "卡介苗".
struct VaccinationTitle {
    std::string_view vaccine;  // a name from kSchedule
    std::optional<int> dose;  // from 第N针/剂/次 or N针/剂, Arabic (also full-width) or Chinese numerals
};

// Nothing when the title names no vaccine of the schedule, or one the
// schedule does not list (乙脑灭活, 甲肝灭活), or only "脊灰" or "流脑",
// which do not say which of the schedule's two vaccines was given.
std::optional<VaccinationTitle> read_vaccination_title(std::string_view title);

// The title with full-width ASCII folded to ASCII, Latin letters in upper
// case and every space (also U+3000) removed: the form titles are compared in.
std::string folded_title(std::string_view title);

}  // namespace kinfolio::due
