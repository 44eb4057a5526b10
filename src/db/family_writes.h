#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/sqlite_connection.h"
#include "db/sqlite_statement.h"
#include "errors/app_error.h"
#include "models/attachment.h"
#include "models/due_records.h"
#include "models/records.h"

namespace kinfolio {

// Every stored id of each family table with the time its row was last
// saved (its `updated_at`).
struct StoredStamps {
    std::unordered_map<std::string, std::string> members;
    std::unordered_map<std::string, std::string> vital_signs;
    std::unordered_map<std::string, std::string> medical_records;
    std::unordered_map<std::string, std::string> medications;
    std::unordered_map<std::string, std::string> dose_log;
    std::unordered_map<std::string, std::string> recurring_items;
    std::unordered_map<std::string, std::string> schedule_overrides;
    std::unordered_map<std::string, std::string> lab_panels;
    // The ids of the stored files (a file never changes once stored).
    std::unordered_set<std::string> attachments;
    // The tests the family added, by name (a merge matches them by name).
    struct LabTest {
        std::string id;
        std::string updated_at;
    };
    std::unordered_map<std::string, LabTest> lab_tests;
};

// Reads StoredStamps; the caller holds the Database mutex and a transaction.
Result<StoredStamps> read_stored_stamps(sqlite::Connection& connection);

// Who owns what here: every stored member's id and name (in the order the
// members list shows them), and every stored measurement's and record's id
// with its member's id.
struct StoredOwners {
    struct Member {
        std::string id;
        std::string name;
    };
    struct Row {
        std::string id;
        std::string member_id;
    };
    std::vector<Member> members;
    std::vector<Row> vital_signs;
    std::vector<Row> medical_records;
    std::vector<Row> lab_panels;
};

// The stamps and the owners of the rows stored here, read in one snapshot.
struct StoredView {
    StoredStamps stamps;
    StoredOwners owners;
};

// The statements that rewrite the family tables from whole rows (a restore),
// on a connection inside a write transaction the caller holds (see
// Database::write_family_rows). Each insert and overwrite statement is
// prepared once, on its first use, and run once per row. A refused
// statement is Storage with SQLite's message.
class FamilyWrites {
public:
    explicit FamilyWrites(sqlite::Connection& connection) : connection_(&connection) {}

    Result<StoredStamps> stored_stamps() { return read_stored_stamps(*connection_); }

    // Deletes every file, recorded dose, plan, vital sign, medical record,
    // recurring item, schedule change, lab panel and member (children first:
    // the foreign keys do not cascade), and every deleted item: after a
    // replace the family is the backup's, and what was deleted from the
    // family it replaced is not put back into it (the safety copy taken
    // before the replace holds it).
    Result<void> empty_tables();

    // Inserts a row with every field.
    Result<void> insert(const FamilyMember& row);
    Result<void> insert(const VitalSign& row);
    Result<void> insert(const MedicalRecord& row);
    Result<void> insert(const Medication& row);
    Result<void> insert(const DoseRecord& row);
    Result<void> insert(const RecurringItem& row);
    Result<void> insert(const ScheduleOverride& row);
    Result<void> insert(const LabPanel& row);
    // A file: its description and its bytes (bound as they are, not copied).
    Result<void> insert(const Attachment& info, std::string_view bytes);
    Result<void> insert(const AddedLabTest& row);

    // Writes every column but the id (owner and creation time included) over
    // the stored row with the same id.
    Result<void> overwrite(const FamilyMember& row);
    Result<void> overwrite(const VitalSign& row);
    Result<void> overwrite(const MedicalRecord& row);
    Result<void> overwrite(const Medication& row);
    Result<void> overwrite(const DoseRecord& row);
    Result<void> overwrite(const RecurringItem& row);
    Result<void> overwrite(const ScheduleOverride& row);
    Result<void> overwrite(const LabPanel& row);
    Result<void> overwrite(const AddedLabTest& row);

    // Sets each record's and lab panel's `attachments` list to the ids of
    // the files stored with it, oldest first ("[]" for none), wherever it
    // differs from that.
    Result<void> sync_attachment_lists();

    // The default member (the first in creation order), or none when no
    // member is the default. A failed read is Storage, never "none".
    Result<std::optional<std::string>> default_member();

    // When member `id` is still a default member, clears the flag of every
    // other member; otherwise changes nothing.
    Result<void> keep_only_default(const std::string& id);

private:
    template <typename Record>
    Result<void> run(std::optional<sqlite::Statement>& slot, const std::string& sql, const Record& row);

    sqlite::Connection* connection_;
    // Per table (members, vital signs, medical records, plans, doses,
    // recurring items, schedule changes, lab panels, added lab tests):
    // insert, overwrite.
    // Files have their own insert (their bytes are bound as a blob) and are
    // never overwritten.
    std::array<std::optional<sqlite::Statement>, 9> inserts_;
    std::array<std::optional<sqlite::Statement>, 9> overwrites_;
    std::optional<sqlite::Statement> attachment_insert_;
};

}  // namespace kinfolio
