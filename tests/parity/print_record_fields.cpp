// Prints each record type's field names, one type a line ("VitalSign: id
// member_id ..."), from the record descriptions; record_types_match.py
// compares them with the page's TypeScript declarations.

#include <iostream>
#include <string_view>

#include "backup/reports.h"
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
    // The answers of preview_backup and restore_backup, under the page's names.
    print<kinfolio::MemberPreview>("BackupMemberPreview");
    print<kinfolio::BackupPreview>("BackupPreview");
    print<kinfolio::RestoreCounts>("RestoreCounts");
    print<kinfolio::RestoreSummary>("RestoreResult");
    return 0;
}
