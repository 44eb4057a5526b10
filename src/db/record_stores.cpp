// The Database operations on members, vital signs and medical records.

#include <algorithm>
#include <array>

#include "db/database.h"
#include "db/record_queries.h"
#include "db/record_sql.h"
#include "db/sqlite_transaction.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// A plain INSERT: an id already stored fails on the primary key. Texts are bound without copying,
// which works because `record` is the caller's object and outlives the run inside this call.
template <typename Record>
Result<void> insert(sqlite::Connection& connection, const Record& record) {
    return sqlite::execute_bound(connection, record_sql::insert<Record>(), [&](sqlite::Statement& statement) {
        return record_sql::bind_insert(statement, record);
    });
}

// Writes only the fields marked Written::Always, found by the record's id. A changed value in any
// other field of `record` is not stored.
template <typename Record>
Result<void> update(sqlite::Connection& connection, const Record& record) {
    return sqlite::execute_bound(connection, record_sql::update<Record>(), [&](sqlite::Statement& statement) {
        return record_sql::bind_update(statement, record);
    });
}

// `values` fill ?1, ?2, ... in the order given, so they must follow the numbering in `sql`, which
// must select the columns of Record in field order. A row that read_row refuses is left out
// without an error; read_backup finds such gaps by counting.
template <typename Record, typename... Values>
Result<std::vector<Record>> list(sqlite::Connection& connection, const std::string& sql,
                                 const Values&... values) {
    return sqlite::list<Record>(connection, sql, record_sql::read_row<Record>, values...);
}

// Fails unless `read` rows were read of the `stored` the table holds.
Result<void> expect_every_row(int64_t read, std::optional<int64_t> stored, const char* what) {
    // An absent count fails too, even when nothing was read: without it there is no proof that the
    // list is complete. With 12 stored and 11 read, the message gives both numbers.
    if (stored && *stored == read) {
        return {};
    }
    const std::string count = stored ? std::to_string(*stored) : "若干";
    return fail(AppError::storage("无法读取全部" + std::string(what) + "（共 " + count + " 条，只读出 " +
                                  std::to_string(read) + " 条），未生成备份"));
}

// Appends member `member_id`'s recurring items and schedule changes to `rows`.
Result<void> append_due_rows(sqlite::Connection& connection, const std::string& member_id, FamilyRows& rows) {
    // The ids in the sort settle ties, so the same rows come out in the same order each time.
    static const std::string recurring_sql =
        record_sql::select<RecurringItem>("WHERE member_id=?1 ORDER BY created_at, id");
    static const std::string overrides_sql =
        record_sql::select<ScheduleOverride>("WHERE member_id=?1 ORDER BY id");
    KF_TRY_ASSIGN(auto recurring, list<RecurringItem>(connection, recurring_sql, member_id));
    // Both lists are read before either is appended, so a failed read leaves `rows` as it was.
    KF_TRY_ASSIGN(auto overrides, list<ScheduleOverride>(connection, overrides_sql, member_id));
    rows.recurring_items.insert(rows.recurring_items.end(), std::make_move_iterator(recurring.begin()),
                                std::make_move_iterator(recurring.end()));
    rows.schedule_overrides.insert(rows.schedule_overrides.end(), std::make_move_iterator(overrides.begin()),
                                   std::make_move_iterator(overrides.end()));
    return {};
}

}  // namespace

// Members.

Result<void> Database::create_member(const FamilyMember& member) {
    return write([&](sqlite::Connection& connection) { return insert(connection, member); });
}

// The read methods take mutex_ themselves and hold it until the list is complete, while the
// changes go through write().
Result<std::vector<FamilyMember>> Database::get_all_members() const {
    std::lock_guard lock(mutex_);
    return list<FamilyMember>(connection_, record_queries::members());
}

Result<void> Database::update_member(const FamilyMember& member) {
    return write([&](sqlite::Connection& connection) { return update(connection, member); });
}

// Vital signs.

Result<void> Database::create_vital(const VitalSign& vital) {
    return write([&](sqlite::Connection& connection) { return insert(connection, vital); });
}

Result<std::vector<VitalSign>> Database::get_vitals_by_member(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    return list<VitalSign>(connection_, record_queries::vitals_of_member(), member_id);
}

Result<void> Database::update_vital(const VitalSign& vital) {
    // member_id and created_at never change after creation.
    return write([&](sqlite::Connection& connection) { return update(connection, vital); });
}

// Medical records.

Result<void> Database::create_record(const MedicalRecord& record) {
    return write([&](sqlite::Connection& connection) { return insert(connection, record); });
}

Result<std::vector<MedicalRecord>> Database::get_records_by_member(const std::string& member_id,
                                                                   const std::string& record_type) const {
    std::lock_guard lock(mutex_);
    // An empty type means every type. It needs its own statement, since binding "" to ?2 would
    // match only records whose type is the empty text.
    if (record_type.empty()) {
        return list<MedicalRecord>(connection_, record_queries::records_of_member(), member_id);
    }
    return list<MedicalRecord>(connection_, record_queries::records_of_member_of_type(), member_id,
                               record_type);
}

Result<void> Database::update_record(const MedicalRecord& record) {
    // member_id and created_at never change; updated_at comes from the caller.
    return write([&](sqlite::Connection& connection) { return update(connection, record); });
}

// Medicine plans and recorded doses.

Result<void> Database::create_medication(const Medication& medication) {
    return write([&](sqlite::Connection& connection) { return insert(connection, medication); });
}

Result<std::vector<Medication>> Database::get_medications_by_member(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    return list<Medication>(connection_, record_queries::medications_of_member(), member_id);
}

// Success with an empty optional means no plan was read under this id, so a caller must check both
// the result and the optional.
Result<std::optional<Medication>> Database::get_medication(const std::string& id) const {
    std::lock_guard lock(mutex_);
    static const std::string sql = record_sql::select<Medication>("WHERE id=?1");
    // The id is the primary key, so the list holds one plan at most and front() is the whole
    // answer.
    KF_TRY_ASSIGN(auto found, list<Medication>(connection_, sql, id));
    if (found.empty()) {
        return std::optional<Medication>();
    }
    return std::optional<Medication>(std::move(found.front()));
}

Result<void> Database::update_medication(const Medication& medication) {
    return write([&](sqlite::Connection& connection) { return update(connection, medication); });
}

// Inserts the dose, or changes the row already stored under its id, so saving the same dose twice
// leaves one row. On a conflict only the status and the two times named here are taken from `dose`
// (excluded is the row that the INSERT would have added); the other columns, such as medication_id
// and scheduled_at, keep their stored values.
Result<void> Database::save_dose(const DoseRecord& dose) {
    static const std::string sql =
        record_sql::insert<DoseRecord>() +
        " ON CONFLICT(id) DO UPDATE SET status=excluded.status, recorded_at=excluded.recorded_at, "
        "updated_at=excluded.updated_at";
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(connection, sql, [&](sqlite::Statement& statement) {
            return record_sql::bind_insert(statement, dose);
        });
    });
}

Result<std::vector<DoseRecord>> Database::get_doses_of_member(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    return list<DoseRecord>(connection_, record_queries::doses_of_member(), member_id);
}

// The backup.

Result<FamilyRows> Database::read_backup() const {
    std::lock_guard lock(mutex_);
    // mutex_ only holds back users of this Database object. The read transaction also keeps a
    // commit from another connection from showing up between the counts and the lists, which would
    // make them disagree. It must stay open until the last list is read.
    auto transaction = sqlite::Transaction::begin(connection_, sqlite::Transaction::Mode::Read);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    // Every table's row count, in the same snapshot: the lists are sized
    // from them, and what was read must add up to them.
    const auto stored = [&](std::string_view table) {
        // SQL cannot bind a table name as a parameter, so it is joined into the text; the names
        // come from the record descriptions. A count that fails is absent here and is reported
        // only by the comparison at the end.
        return sqlite::count(connection_, "SELECT COUNT(*) FROM " + std::string(table));
    };
    const auto stored_members = stored(Description<FamilyMember>::table);
    const auto stored_vitals = stored(Description<VitalSign>::table);
    const auto stored_records = stored(Description<MedicalRecord>::table);
    const auto stored_medications = stored(Description<Medication>::table);
    const auto stored_doses = stored(Description<DoseRecord>::table);
    const auto stored_recurring = stored(Description<RecurringItem>::table);
    const auto stored_overrides = stored(Description<ScheduleOverride>::table);
    const auto stored_panels = stored(Description<LabPanel>::table);
    const auto stored_attachments = stored(Description<Attachment>::table);
    const auto stored_lab_tests = stored(Description<AddedLabTest>::table);
    FamilyRows rows;
    // An absent count reserves nothing. The floor of 0 guards the cast, since -1 as a size_t would
    // ask for the largest possible size.
    rows.vital_signs.reserve(static_cast<std::size_t>(std::max<int64_t>(stored_vitals.value_or(0), 0)));
    rows.medical_records.reserve(static_cast<std::size_t>(std::max<int64_t>(stored_records.value_or(0), 0)));
    auto members = list<FamilyMember>(connection_, record_queries::members());
    if (!members) {
        return fail(std::move(members.error()));
    }
    rows.members = std::move(*members);
    // The loop walks rows.members while the other lists of `rows` grow. Nothing in the body may
    // add to rows.members, as that could invalidate the loop's iterators.
    for (const FamilyMember& member : rows.members) {
        auto vitals = list<VitalSign>(connection_, record_queries::vitals_of_member(), member.id);
        if (!vitals) {
            return fail(std::move(vitals.error()));
        }
        // Moves the records instead of copying their texts. The combined list is grouped by member
        // in the order of rows.members, and newest first only within each member.
        rows.vital_signs.insert(rows.vital_signs.end(), std::make_move_iterator(vitals->begin()),
                                std::make_move_iterator(vitals->end()));
        auto records = list<MedicalRecord>(connection_, record_queries::records_of_member(), member.id);
        if (!records) {
            return fail(std::move(records.error()));
        }
        rows.medical_records.insert(rows.medical_records.end(), std::make_move_iterator(records->begin()),
                                    std::make_move_iterator(records->end()));
        // This query gives "" as the record_id of a panel whose record is not stored, so the
        // backup holds no link to a record it lacks. The link in the database is unchanged.
        auto panels = list<LabPanel>(connection_, record_queries::lab_panels_of_member(), member.id);
        if (!panels) {
            return fail(std::move(panels.error()));
        }
        rows.lab_panels.insert(rows.lab_panels.end(), std::make_move_iterator(panels->begin()),
                               std::make_move_iterator(panels->end()));
        auto medications = list<Medication>(connection_, record_queries::medications_of_member(), member.id);
        if (!medications) {
            return fail(std::move(medications.error()));
        }
        rows.medications.insert(rows.medications.end(), std::make_move_iterator(medications->begin()),
                                std::make_move_iterator(medications->end()));
        // Adds the remaining two kinds kept per member; an error there ends the backup like those
        // above.
        KF_TRY(append_due_rows(connection_, member.id, rows));
    }
    // Runs after the member loop, when rows.medications holds the plans of all members. A dose has
    // one medication_id, so it is read at most once; one whose plan is not in the list is not read
    // and shows up in the count.
    for (const Medication& medication : rows.medications) {
        auto doses = list<DoseRecord>(connection_, record_queries::doses_of_medication(), medication.id);
        if (!doses) {
            return fail(std::move(doses.error()));
        }
        rows.dose_log.insert(rows.dose_log.end(), std::make_move_iterator(doses->begin()),
                             std::make_move_iterator(doses->end()));
    }
    // Needs its own reader because an AttachmentFile is an Attachment plus the file's bytes. The
    // numbers 0 to 8 follow the column order of the SELECT, so a column added or moved there must
    // be changed in the reader too. The whole table is read, whatever owner a row names.
    auto attachments = sqlite::list<AttachmentFile>(
        connection_,
        "SELECT id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, added_at, data "
        "FROM attachments ORDER BY id",
        [](const sqlite::Statement& row, AttachmentFile& out) {
            Attachment& info = out.info;
            // Stops at the first column that does not fit. The row is then left out of the list,
            // and the count comparison turns that into a failure.
            return row.read_text(0, info.id) && row.read_text(1, info.owner_kind) &&
                   row.read_text(2, info.owner_id) && row.read_text(3, info.file_name) &&
                   row.read_text(4, info.mime_type) && row.read_int64(5, info.size_bytes) &&
                   row.read_text(6, info.sha256) && row.read_text(7, info.added_at) &&
                   row.read_blob(8, out.bytes);
        });
    if (!attachments) {
        return fail(std::move(attachments.error()));
    }
    rows.attachments = std::move(*attachments);
    // Not filtered by member: the tests are read straight from their table, oldest first, with the
    // id settling ties.
    auto lab_tests =
        list<AddedLabTest>(connection_, record_sql::select<AddedLabTest>("ORDER BY created_at, id"));
    if (!lab_tests) {
        return fail(std::move(lab_tests.error()));
    }
    rows.lab_tests = std::move(*lab_tests);
    // A row left out of a list (unreadable, or not reached through a member)
    // shows as a difference from the number of rows stored.
    const struct {
        // Each line pairs a list with the count of its own table and the name shown to the user. A
        // new kind of row needs a line here, or its gaps would go unnoticed.
        std::size_t read;
        std::optional<int64_t> stored;
        const char* what;
    } kinds[] = {
        {rows.members.size(), stored_members, "家庭成员"},
        {rows.vital_signs.size(), stored_vitals, "体征记录"},
        {rows.medical_records.size(), stored_records, "病历记录"},
        {rows.medications.size(), stored_medications, "用药计划"},
        {rows.dose_log.size(), stored_doses, "服药记录"},
        {rows.recurring_items.size(), stored_recurring, "定期事项"},
        {rows.schedule_overrides.size(), stored_overrides, "接种计划调整"},
        {rows.lab_panels.size(), stored_panels, "化验单"},
        {rows.attachments.size(), stored_attachments, "附件"},
        {rows.lab_tests.size(), stored_lab_tests, "检验项目"},
    };
    // Stops at the first kind that differs. With 3 of 3 members but 39 of 40 vital signs read, the
    // members pass and the error names the vital signs with 40 and 39; later kinds are not
    // checked.
    for (const auto& kind : kinds) {
        if (auto all = expect_every_row(static_cast<int64_t>(kind.read), kind.stored, kind.what); !all) {
            return fail(std::move(all.error()));
        }
    }
    return rows;
}

}  // namespace kinfolio
