#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "backup/attachment_rows.h"
#include "backup/document.h"
#include "backup/json_string.h"
#include "backup/long_literals.h"
#include "backup/wrong_files.h"
#include "models/records_json.h"
#include "models/row_fields.h"

namespace kinfolio {

namespace {

using Json = nlohmann::json;

std::string in_quotes(std::string_view text) {
    return "“" + std::string(text) + "”";
}

using Section = BackupSection;
constexpr std::string_view kVersionKey = kBackupVersionKey;
constexpr const auto& kSectionKeys = kBackupSectionKeys;

std::string_view key_of(Section section) {
    return backup_key(section);
}

// "vital_signs 第 12 条: <reason>" (rows are counted from 1, as a person would).
std::string at_row(Section section, std::size_t index, std::string_view reason) {
    return std::string(key_of(section)) + " 第 " + std::to_string(index + 1) + " 条: " + std::string(reason);
}

// "第 L 行第 C 列": the place of byte `offset` (from 0) of `text`: of the
// character it belongs to; the column counts characters, not bytes.
std::string place_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // The character holding the byte, when it is inside one.
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        --offset;
    }
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t index = 0; index < offset; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

// Follows the parser's events (nlohmann's SAX interface) and collects each
// row's fields alone in a flat list (no JSON object per row), hands them to
// the record's reader as soon as the row is complete and reuses the list for
// the next row: the document's value tree is never built, so reading holds
// the text, one row and the records read. The first problem in
// the text's order is kept and the rows after it are skipped unread; the
// version is still looked for (a newer version explains a problem better than
// the problem does).
//
// Levels: 0 is the document, 1 the values of its keys, 2 the rows of an array,
// 3 the fields of a row. A field holding an object or an array (a plan's
// times and weekdays, a panel's results) is kept whole, each container
// inside it filled as its values arrive, so the record's reader sees the
// field as it was written.
class DocumentReader {
public:
    // `passage`: the long literals of `text` the parser steps over.
    DocumentReader(std::string_view text, long_literals::Passage& passage) : text_(text), passage_(passage) {}

    // The parser's events; each returns whether to go on (always, but after a
    // syntax error).
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool string(std::string& value) {
        if (const long_literals::Body* body = passage_.claim()) {
            // A file's Base64 without escapes stays in the text, as it is.
            if (depth_ == 3 && in_row_ && section_ == Section::Attachments && field_ == "data" &&
                std::string_view(text_.data() + body->begin, body->size()).find('\\') ==
                    std::string_view::npos) {
                long_data_ = text_.substr(body->begin, body->size());
                return scalar(Json(std::string()));
            }
            if (!take_long(*body, value)) {
                return false;
            }
        }
        return scalar(Json(std::move(value)));
    }
    bool binary(Json::binary_t&) { return true; }  // not produced by JSON text
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& key) {
        if (const long_literals::Body* body = passage_.claim(); body && !take_long(*body, key)) {
            return false;
        }
        if (depth_ == 1) {
            on_top_level_key(key);
        } else if (depth_ > 3 && in_row_) {
            nested_key_ = std::move(key);
        } else if (depth_ == 3 && in_row_) {
            // A key twice in one row is refused, as at the top level: which
            // of the two values was meant cannot be told.
            if (row_.contains(key)) {
                note(at_row(section_, row_count_ - 1, in_quotes(key) + "出现了两次"));
            }
            field_ = std::move(key);
        }
        return true;
    }

    template <typename Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& exception) {
        syntax_error_at_ = passage_.text_offset(position);
        ended_early_ = std::string_view(exception.what()).find("end of input") != std::string_view::npos;
        return false;
    }

    // Whether the text stopped being JSON because it ended.
    bool ended_early() const { return ended_early_; }

    // The byte count read when the text stopped being JSON, if it did.
    std::optional<std::size_t> syntax_error_at() const { return syntax_error_at_; }
    std::optional<int64_t> version() const { return version_; }
    const std::optional<std::string>& version_problem() const { return version_problem_; }
    const std::optional<std::string>& problem() const { return problem_; }

    // The first array missing from a document of format `version`, if any.
    std::optional<Section> missing_section(int64_t version) const {
        for (std::size_t index = 0; index < seen_.size(); ++index) {
            if (!seen_[index] && version >= first_version_with(static_cast<Section>(index))) {
                return static_cast<Section>(index);
            }
        }
        return std::nullopt;
    }

    FamilyRows take_rows() { return std::move(rows_); }
    std::vector<BackupFile> take_files() { return std::move(files_); }

private:
    // A long literal the parser stepped over, decoded from the text as the
    // parser would have read it; a literal it would refuse stops the parse
    // there, as a syntax error.
    bool take_long(const long_literals::Body& body, std::string& value) {
        std::optional<std::string> decoded = json_string::decode(text_.substr(body.begin, body.size()));
        if (!decoded) {
            syntax_error_at_ = body.begin;
            return false;
        }
        value = std::move(*decoded);
        return true;
    }

    enum class Key { None, Version, Rows, Other };

    void note(std::string problem) {
        if (!problem_) {
            problem_ = std::move(problem);
        }
    }

    bool scalar(Json&& value) {
        switch (depth_) {
            case 0:
                note(kNotAnObject);
                break;
            case 1:
                if (key_ == Key::Version) {
                    read_version(value);
                } else if (key_ == Key::Rows) {
                    note(in_quotes(key_of(section_)) + "须为数组");
                }
                break;
            case 2:
                if (in_rows_) {
                    ++row_count_;
                    if (!problem_) {
                        read_row(value);  // not an object: the reader says so
                    }
                }
                break;
            case 3:
                if (in_row_) {
                    row_.add(field_, std::move(value));
                }
                break;
            default:
                if (in_row_ && !nested_.empty()) {
                    add_nested(std::move(value));
                }
                break;
        }
        return true;
    }

    // A value inside a row's field (a plan's times, a panel's results): added to the
    // innermost open container of that field.
    Json* add_nested(Json&& value) {
        Json& parent = *nested_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        auto& slot = parent.get_ref<Json::object_t&>()[std::move(nested_key_)];
        slot = std::move(value);
        return &slot;
    }

    bool open(Json::value_t type) {
        const bool object = type == Json::value_t::object;
        switch (depth_) {
            case 0:
                if (object) {
                    root_is_object_ = true;
                } else {
                    note(kNotAnObject);
                }
                break;
            case 1:
                if (key_ == Key::Rows) {
                    if (object) {
                        note(in_quotes(key_of(section_)) + "须为数组");
                    } else {
                        in_rows_ = true;
                        row_count_ = 0;
                    }
                } else if (key_ == Key::Version && !version_problem_) {
                    version_problem_ = in_quotes(kVersionKey) + "须为正整数";
                }
                break;
            case 2:
                if (in_rows_) {
                    ++row_count_;
                    if (object && !problem_) {
                        in_row_ = true;
                        row_.clear();
                        long_data_.reset();
                    } else if (!object && !problem_) {
                        read_row(Json(type));
                    }
                }
                break;
            case 3:
                if (in_row_) {
                    nested_.push_back(&row_.add(field_, Json(type)));
                }
                break;
            default:
                if (in_row_ && !nested_.empty()) {
                    nested_.push_back(add_nested(Json(type)));
                }
                break;
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ >= 3 && in_row_ && !nested_.empty()) {
            nested_.pop_back();
        } else if (depth_ == 2 && in_row_) {
            in_row_ = false;
            read_fields();
        } else if (depth_ == 1) {
            in_rows_ = false;
        }
        return true;
    }

    void on_top_level_key(const std::string& key) {
        in_rows_ = false;
        if (!root_is_object_) {
            key_ = Key::Other;
            return;
        }
        if (key == kVersionKey) {
            key_ = Key::Version;
            if (version_seen_) {
                note(in_quotes(key) + "出现了两次");
            }
            version_seen_ = true;
            return;
        }
        for (std::size_t index = 0; index < kSectionKeys.size(); ++index) {
            if (key == kSectionKeys[index]) {
                section_ = static_cast<Section>(index);
                key_ = Key::Rows;
                if (seen_[index]) {
                    note(in_quotes(key) + "出现了两次");
                    key_ = Key::Other;
                }
                seen_[index] = true;
                return;
            }
        }
        key_ = Key::Other;  // ignored
    }

    void read_version(const Json& value) {
        std::optional<int64_t> version;
        if (value.is_number_unsigned()) {
            const auto number = value.get<uint64_t>();
            const int64_t clamped = std::in_range<int64_t>(number) ? static_cast<int64_t>(number) : INT64_MAX;
            version = clamped;
        } else if (value.is_number_integer()) {
            version = value.get<int64_t>();
        }
        if (!version || *version < 1) {
            version_problem_ = in_quotes(kVersionKey) + "须为正整数";
            return;
        }
        version_ = version;
    }

    // A row that is an object, from its fields.
    void read_fields() {
        const std::size_t index = row_count_ - 1;
        switch (section_) {
            case Section::Members:
                append(rows_.members, member_from_fields(row_), index);
                break;
            case Section::VitalSigns:
                append(rows_.vital_signs, vital_from_fields(row_), index);
                break;
            case Section::MedicalRecords:
                append(rows_.medical_records, record_from_fields(row_), index);
                break;
            case Section::Medications:
                append(rows_.medications, medication_from_fields(row_), index);
                break;
            case Section::DoseLog:
                append(rows_.dose_log, dose_record_from_fields(row_), index);
                break;
            case Section::RecurringItems:
                append(rows_.recurring_items, recurring_item_from_fields(row_), index);
                break;
            case Section::ScheduleOverrides:
                append(rows_.schedule_overrides, schedule_override_from_fields(row_), index);
                break;
            case Section::LabPanels:
                append(rows_.lab_panels, lab_panel_from_fields(row_), index);
                break;
            case Section::Attachments:
                read_row(row_.to_json());
                break;
            case Section::LabTests:
                append(rows_.lab_tests, added_lab_test_from_fields(row_), index);
                break;
        }
    }

    void read_row(const Json& value) {
        const std::size_t index = row_count_ - 1;
        switch (section_) {
            case Section::Members:
                append(rows_.members, member_from_json(value), index);
                break;
            case Section::VitalSigns:
                append(rows_.vital_signs, vital_from_json(value), index);
                break;
            case Section::MedicalRecords:
                append(rows_.medical_records, record_from_json(value), index);
                break;
            case Section::Medications:
                append(rows_.medications, medication_from_json(value), index);
                break;
            case Section::DoseLog:
                append(rows_.dose_log, dose_record_from_json(value), index);
                break;
            case Section::RecurringItems:
                append(rows_.recurring_items, recurring_item_from_json(value), index);
                break;
            case Section::ScheduleOverrides:
                append(rows_.schedule_overrides, schedule_override_from_json(value), index);
                break;
            case Section::LabPanels:
                append(rows_.lab_panels, lab_panel_from_json(value), index);
                break;
            case Section::Attachments:
                append(files_, attachment_from_json(value, long_data_, scratch_), index);
                long_data_.reset();
                break;
            case Section::LabTests:
                append(rows_.lab_tests, added_lab_test_from_json(value), index);
                break;
        }
    }

    template <typename Record>
    void append(std::vector<Record>& rows, std::expected<Record, std::string>&& record, std::size_t index) {
        if (record) {
            rows.push_back(std::move(*record));
        } else {
            note(at_row(section_, index, record.error()));
        }
    }

    static constexpr const char* kNotAnObject = "备份须为 JSON 对象（以 { 开头），这不是本应用的备份";

    std::string_view text_;
    long_literals::Passage& passage_;
    FamilyRows rows_;
    std::vector<BackupFile> files_;
    std::optional<std::string_view> long_data_;  // the row's "data", when taken from the text
    std::string scratch_;                        // each file's bytes, decoded to be checked
    std::optional<std::string> problem_;
    std::optional<std::string> version_problem_;
    std::optional<int64_t> version_;
    std::optional<std::size_t> syntax_error_at_;
    bool ended_early_ = false;
    std::size_t depth_ = 0;  // containers open
    bool root_is_object_ = false;
    bool version_seen_ = false;
    std::array<bool, kSectionKeys.size()> seen_{};
    Key key_ = Key::None;  // the document's key whose value is being read
    Section section_ = Section::Members;
    bool in_rows_ = false;       // inside one of the arrays of rows
    std::size_t row_count_ = 0;  // rows of that array met so far
    bool in_row_ = false;        // inside a row object that is being kept
    RowFields row_;              // its fields so far, reused from row to row
    std::string field_;          // the key of its next field
    std::vector<Json*> nested_;  // the containers open inside that field, innermost last
    std::string nested_key_;     // the key of the next value in the innermost object
};

// The first repeated id of `rows`, or the first row whose member (or plan,
// for a dose) is not one of `owners` (when given).
template <typename Record>
std::optional<std::string> check_rows(Section section, const std::vector<Record>& rows,
                                      const std::unordered_set<std::string_view>* owners) {
    std::unordered_map<std::string_view, std::size_t> first_row_of;
    first_row_of.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Record& row = rows[index];
        const auto [first, inserted] = first_row_of.emplace(row.id, index);
        if (!inserted) {
            return at_row(section, index,
                          "id" + in_quotes(row.id) + "与第 " + std::to_string(first->second + 1) + " 条重复");
        }
        if constexpr (requires { row.member_id; }) {
            if (!owners->contains(row.member_id)) {
                return at_row(section, index,
                              "所属成员" + in_quotes(row.member_id) + "不在备份的 members 中");
            }
        } else if constexpr (requires { row.medication_id; }) {
            if (!owners->contains(row.medication_id)) {
                return at_row(section, index,
                              "所属用药计划" + in_quotes(row.medication_id) + "不在备份的 medications 中");
            }
        }
    }
    return std::nullopt;
}

// The first repeated file id, or the first file whose record or lab panel is not in the backup.
std::optional<std::string> check_attachments(const FamilyRows& rows, const std::vector<BackupFile>& files) {
    std::unordered_set<std::string_view> records;
    records.reserve(rows.medical_records.size());
    for (const MedicalRecord& record : rows.medical_records) {
        records.insert(record.id);
    }
    std::unordered_set<std::string_view> panels;
    panels.reserve(rows.lab_panels.size());
    for (const LabPanel& panel : rows.lab_panels) {
        panels.insert(panel.id);
    }
    std::unordered_map<std::string_view, std::size_t> first_row_of;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const Attachment& info = files[index].info;
        const auto [first, inserted] = first_row_of.emplace(info.id, index);
        if (!inserted) {
            return at_row(
                Section::Attachments, index,
                "id" + in_quotes(info.id) + "与第 " + std::to_string(first->second + 1) + " 条重复");
        }
        if (info.owner_kind == kLabPanelOwner) {
            if (!panels.contains(info.owner_id)) {
                return at_row(Section::Attachments, index,
                              "所属化验单" + in_quotes(info.owner_id) + "不在备份的 lab_panels 中");
            }
        } else if (!records.contains(info.owner_id)) {
            return at_row(Section::Attachments, index,
                          "所属病历" + in_quotes(info.owner_id) + "不在备份的 medical_records 中");
        }
    }
    return std::nullopt;
}

// The first repeated id or name of the added tests (a name is what panels
// name a test by: two tests of one name cannot be told apart).
std::optional<std::string> check_lab_tests(const std::vector<AddedLabTest>& tests) {
    if (auto repeated = check_rows(Section::LabTests, tests, nullptr)) {
        return repeated;
    }
    std::unordered_map<std::string_view, std::size_t> first_row_of;
    for (std::size_t index = 0; index < tests.size(); ++index) {
        const auto [first, inserted] = first_row_of.emplace(tests[index].name, index);
        if (!inserted) {
            return at_row(Section::LabTests, index,
                          "名称" + in_quotes(tests[index].name) + "与第 " +
                              std::to_string(first->second + 1) + " 条重复");
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_references(const FamilyRows& rows, const std::vector<BackupFile>& files) {
    if (auto repeated = check_rows(Section::Members, rows.members, nullptr)) {
        return repeated;
    }
    std::unordered_set<std::string_view> members;
    members.reserve(rows.members.size());
    for (const FamilyMember& member : rows.members) {
        members.insert(member.id);
    }
    if (auto problem = check_rows(Section::VitalSigns, rows.vital_signs, &members)) {
        return problem;
    }
    if (auto problem = check_rows(Section::MedicalRecords, rows.medical_records, &members)) {
        return problem;
    }
    if (auto problem = check_rows(Section::Medications, rows.medications, &members)) {
        return problem;
    }
    if (auto problem = check_rows(Section::RecurringItems, rows.recurring_items, &members)) {
        return problem;
    }
    if (auto problem = check_rows(Section::ScheduleOverrides, rows.schedule_overrides, &members)) {
        return problem;
    }
    std::unordered_set<std::string_view> plans;
    plans.reserve(rows.medications.size());
    for (const Medication& plan : rows.medications) {
        plans.insert(plan.id);
    }
    if (auto problem = check_rows(Section::DoseLog, rows.dose_log, &plans)) {
        return problem;
    }
    if (auto problem = check_rows(Section::LabPanels, rows.lab_panels, &members)) {
        return problem;
    }
    if (auto problem = check_lab_tests(rows.lab_tests)) {
        return problem;
    }
    return check_attachments(rows, files);
}

std::unexpected<AppError> bad(std::string detail) {
    return fail(AppError::bad_backup(std::move(detail)));
}

}  // namespace

Result<BackupDocument> read_backup_document(std::string_view text) {
    if (text.size() > kBackupSizeLimit) {
        return bad("文件过大（" + std::to_string(text.size() >> 20) + " MiB），备份最大为 " +
                   std::to_string(kBackupSizeLimit >> 20) + " MiB");
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return bad("文件是空的");
    }
    // Strings of this many bytes or more (a file's Base64) are not read by
    // the JSON library but taken from the text.
    const std::vector<long_literals::Body> bodies =
        long_literals::find(text, long_literals::kLongLiteralBytes);
    long_literals::Passage passage{.bodies = bodies};
    DocumentReader reader(text, passage);
    const long_literals::SkippingIterator first(text, 0, passage);
    const long_literals::SkippingIterator last(text, text.size(), passage);
    if (!Json::sax_parse(first, last, &reader)) {
        // The position counts the bytes read, the offending one included.
        const std::size_t read = reader.syntax_error_at().value_or(text.size());
        const std::string detail = "不是有效的 JSON（" + place_of(text, read == 0 ? 0 : read - 1) + "）";
        if (const std::optional<WrongFile> wrong = recognise_wrong_file(text)) {
            const std::string format =
                wrong->format.empty() ? "" : "文件格式：" + std::string(wrong->format) + "；";
            return bad(std::string(wrong->sentence) + format + detail);
        }
        // A reader that stopped on a character cut short or a text left open
        // read past the end.
        if (reader.ended_early() || read > text.size()) {
            return bad(std::string(wrong_file_texts::kIncomplete) + detail);
        }
        return bad(detail);
    }
    if (const std::optional<int64_t> version = reader.version(); version && *version > kBackupFormatVersion) {
        return bad("备份的格式版本为 " + std::to_string(*version) + "，比本版本应用支持的 " +
                   std::to_string(kBackupFormatVersion) + " 更新，请先升级应用再恢复");
    }
    if (const auto& problem = reader.version_problem()) {
        return bad(*problem);
    }
    if (const auto& problem = reader.problem()) {
        return bad(*problem);
    }
    if (const auto missing = reader.missing_section(reader.version().value_or(1))) {
        return bad("缺少" + in_quotes(key_of(*missing)) + "数组");
    }
    BackupDocument document;
    document.format_version = reader.version().value_or(1);
    document.rows = reader.take_rows();
    document.files = reader.take_files();
    if (auto problem = check_references(document.rows, document.files)) {
        return bad(std::move(*problem));
    }
    return document;
}

}  // namespace kinfolio
