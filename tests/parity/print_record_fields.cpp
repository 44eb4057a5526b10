// Prints each record type's field names, one type a line ("VitalSign: id
// member_id ..."), from the record descriptions; record_types_match.py
// compares them with the page's TypeScript declarations.

#include <iostream>
#include <string_view>

#include "models/record_fields.h"

namespace {

template <typename Record>
void print(std::string_view name) {
    std::cout << name << ':';
    kinfolio::for_each_field<Record>([](const auto& field) { std::cout << ' ' << field.name; });
    std::cout << '\n';
}

}  // namespace

int main() {
    print<kinfolio::FamilyMember>("FamilyMember");
    print<kinfolio::VitalSign>("VitalSign");
    print<kinfolio::MedicalRecord>("MedicalRecord");
    print<kinfolio::AppSettings>("AppSettings");
    print<kinfolio::HealthSummary>("HealthSummary");
    return 0;
}
