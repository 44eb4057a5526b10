#pragma once

#include <vector>

#include "models/attachment.h"
#include "models/due_records.h"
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
    // Each member's medicine plans (in member order), then the doses
    // recorded of each plan (in plan order).
    std::vector<Medication> medications;
    std::vector<DoseRecord> dose_log;
    // What is due: each member's recurring items and schedule changes,
    // grouped in member order.
    std::vector<RecurringItem> recurring_items;
    std::vector<ScheduleOverride> schedule_overrides;
    std::vector<LabPanel> lab_panels;
    // The files kept with the records, in the order of their id.
    std::vector<AttachmentFile> attachments;
    // The tests the family added to the lab catalogue, oldest first.
    std::vector<AddedLabTest> lab_tests;
};

}  // namespace kinfolio
