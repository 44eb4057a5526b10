#pragma once

#include <vector>

#include "models/records.h"

namespace kinfolio {

// Every row of the family tables: members in list order; each member's
// vital signs, records and lab panels newest first, grouped in member order
// (the order Database::read_backup gives them and the backup document
// holds them; a restore writes them in the order given).
struct FamilyRows {
    std::vector<FamilyMember> members;
    std::vector<VitalSign> vital_signs;
    std::vector<MedicalRecord> medical_records;
    std::vector<LabPanel> lab_panels;
};

}  // namespace kinfolio
