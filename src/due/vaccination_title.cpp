#include "due/vaccination_title.h"

#include <array>
#include <utility>

namespace kinfolio::due {

namespace {

// Names a title may use for a vaccine, most specific first: the first one
// found in the title decides. An empty vaccine marks a vaccine the schedule
// does not list, so that its shorter name further down does not match it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kNames = {{
    {"乙脑灭活", ""},           {"甲肝灭活", ""},          {"A群C群流脑", "A群C群流脑"},
    {"AC群流脑", "A群C群流脑"}, {"A+C流脑", "A群C群流脑"}, {"AC流脑", "A群C群流脑"},
    {"MPSV-AC", "A群C群流脑"},  {"A群流脑", "A群流脑"},    {"MPSV-A", "A群流脑"},
    {"脊灰灭活", "脊灰灭活"},   {"灭活脊灰", "脊灰灭活"},  {"IPV", "脊灰灭活"},
    {"脊灰减毒", "脊灰减毒"},   {"减毒脊灰", "脊灰减毒"},  {"OPV", "脊灰减毒"},
    {"糖丸", "脊灰减毒"},       {"乙肝", "乙肝"},          {"乙型肝炎", "乙肝"},
    {"HEPB", "乙肝"},           {"卡介", "卡介苗"},        {"BCG", "卡介苗"},
    {"百白破", "百白破"},       {"DTAP", "百白破"},        {"麻腮风", "麻腮风"},
    {"MMR", "麻腮风"},          {"乙脑", "乙脑减毒"},      {"甲肝", "甲肝减毒"},
}};

constexpr std::array<std::string_view, 10> kChineseDigits = {"一", "二", "三", "四", "五",
                                                             "六", "七", "八", "九", "十"};
constexpr std::array<std::string_view, 3> kDoseWords = {"针", "剂", "次"};

// The number at the start of `text` (ASCII digits, or one Chinese numeral
// 一 to 十) and how many bytes it takes; nothing when there is none.
std::optional<std::pair<int, std::size_t>> number_at(std::string_view text) {
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9' && length < 3) {
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length > 0) {
        return std::pair{value, length};
    }
    for (std::size_t index = 0; index < kChineseDigits.size(); ++index) {
        if (text.starts_with(kChineseDigits[index])) {
            return std::pair{static_cast<int>(index) + 1, kChineseDigits[index].size()};
        }
    }
    return std::nullopt;
}

bool starts_with_dose_word(std::string_view text) {
    for (const std::string_view word : kDoseWords) {
        if (text.starts_with(word)) {
            return true;
        }
    }
    return false;
}

// The dose a folded title names: 第N(针|剂|次), or N(针|剂) without 第.
std::optional<int> dose_in(std::string_view text) {
    constexpr std::string_view kOrdinal = "第";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool ordinal = text.substr(at).starts_with(kOrdinal);
        const std::size_t from = ordinal ? at + kOrdinal.size() : at;
        if (!ordinal && at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') {
            continue;  // inside a longer number
        }
        const auto number = number_at(text.substr(from));
        if (!number) {
            continue;
        }
        const std::string_view rest = text.substr(from + number->second);
        if (starts_with_dose_word(rest) && (ordinal || rest.starts_with("针") || rest.starts_with("剂"))) {
            if (number->first >= 1) {
                return number->first;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string folded_title(std::string_view title) {
    std::string folded;
    folded.reserve(title.size());
    for (std::size_t at = 0; at < title.size(); ++at) {
        const auto byte = static_cast<unsigned char>(title[at]);
        // U+FF01..U+FF5E (EF BC 81..EF BD 9E) are the full-width forms of '!'..'~'.
        if (byte == 0xEF && at + 2 < title.size()) {
            const auto second = static_cast<unsigned char>(title[at + 1]);
            const auto third = static_cast<unsigned char>(title[at + 2]);
            const int code = ((second & 0x3F) << 6) | (third & 0x3F);  // low 12 bits of U+Fxxx
            const int point = 0xF000 | code;
            if ((second == 0xBC || second == 0xBD) && point >= 0xFF01 && point <= 0xFF5E) {
                char ascii = static_cast<char>(point - 0xFF01 + '!');
                if (ascii >= 'a' && ascii <= 'z') {
                    ascii = static_cast<char>(ascii - 'a' + 'A');
                }
                folded += ascii;
                at += 2;
                continue;
            }
        }
        // U+3000, the ideographic space (E3 80 80).
        if (byte == 0xE3 && at + 2 < title.size() && static_cast<unsigned char>(title[at + 1]) == 0x80 &&
            static_cast<unsigned char>(title[at + 2]) == 0x80) {
            at += 2;
            continue;
        }
        if (byte == ' ' || byte == '\t') {
            continue;
        }
        folded += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : static_cast<char>(byte);
    }
    return folded;
}

std::optional<VaccinationTitle> read_vaccination_title(std::string_view title) {
    const std::string folded = folded_title(title);
    for (const auto& [name, vaccine] : kNames) {
        if (folded.find(name) != std::string::npos) {
            if (vaccine.empty()) {
                return std::nullopt;
            }
            return VaccinationTitle{vaccine, dose_in(folded)};
        }
    }
    return std::nullopt;
}

}  // namespace kinfolio::due
