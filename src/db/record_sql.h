#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/sqlite_statement.h"
#include "models/json_text.h"
#include "models/record_fields.h"
#include "models/records_json.h"

// The SQL of a record type, made from its description
// (models/record_fields.h): every field is a column of the same name, in
// field order; the first field is the primary key `id`. A field holding a
// list of rows (a lab panel's results, an added test's units) is one text column holding the list's
// compact JSON.

namespace kinfolio::record_sql {

// "id, name, ..." (every column, in field order).
template <typename Record>
const std::string& columns() {
    static const std::string text = [] {
        std::string list;
        for_each_field<Record>([&](const auto& field) {
            list += list.empty() ? "" : ", ";
            list += field.name;
        });
        return list;
    }();
    return text;
}

// "SELECT <columns> FROM <table> " followed by `rest` (a WHERE and ORDER BY).
template <typename Record>
std::string select(std::string_view rest) {
    return "SELECT " + columns<Record>() + " FROM " + std::string(Description<Record>::table) + " " +
           std::string(rest);
}

// "INSERT INTO <table> (<columns>) VALUES (?1, ?2, ...)"; bind with bind_insert.
template <typename Record>
const std::string& insert() {
    static const std::string text = [] {
        std::string values;
        for (std::size_t index = 1; index <= field_count<Record>; ++index) {
            values += (index == 1 ? "?" : ", ?") + std::to_string(index);
        }
        return "INSERT INTO " + std::string(Description<Record>::table) + " (" + columns<Record>() +
               ") VALUES (" + values + ")";
    }();
    return text;
}

// "UPDATE <table> SET a=?2, b=?3 ... WHERE id=?1" over the fields written
// always (those fixed at creation stay); bind with bind_update.
template <typename Record>
const std::string& update() {
    static const std::string text = [] {
        std::string assignments;
        int parameter = 1;
        for_each_field<Record>([&](const auto& field) {
            if (field.written == Written::Always) {
                assignments += parameter == 1 ? "" : ", ";
                ++parameter;
                assignments += std::string(field.name) + "=?" + std::to_string(parameter);
            }
        });
        return "UPDATE " + std::string(Description<Record>::table) + " SET " + assignments + " WHERE id=?1";
    }();
    return text;
}

// Binds one field's value to ?index: a list as a copy of its JSON text.
template <typename Value>
bool bind_field(sqlite::Statement& statement, int index, const Value& value) {
    if constexpr (std::is_same_v<Value, std::vector<LabResult>> ||
                  std::is_same_v<Value, std::vector<LabTestUnit>>) {
        return statement.bind_copy(index, json_text::to_text(value));
    } else {
        return statement.bind(index, value);
    }
}

// Reads one column into a field: a list from its JSON text (false when the
// text is not a valid list).
template <typename Value>
bool read_field(const sqlite::Statement& row, int column, Value& out) {
    if constexpr (std::is_same_v<Value, std::vector<LabResult>>) {
        std::string text;
        if (!row.read_text(column, text)) {
            return false;
        }
        auto results = lab_results_from_json_text(text);
        if (!results) {
            return false;
        }
        out = std::move(*results);
        return true;
    } else if constexpr (std::is_same_v<Value, std::vector<LabTestUnit>>) {
        std::string text;
        if (!row.read_text(column, text)) {
            return false;
        }
        auto units = lab_test_units_from_json_text(text);
        if (!units) {
            return false;
        }
        out = std::move(*units);
        return true;
    } else {
        return row.read(column, out);
    }
}

// Binds every field, in order, to ?1, ?2, ... (for insert()). Texts are bound
// without copying: `record` must outlive the statement's run.
template <typename Record>
bool bind_insert(sqlite::Statement& statement, const Record& record) {
    return all_fields<Record>([&](const auto& field, std::size_t index) {
        return bind_field(statement, static_cast<int>(index + 1), record.*field.member);
    });
}

// Binds the id to ?1 and the fields written always to ?2, ... (for update()).
template <typename Record>
bool bind_update(sqlite::Statement& statement, const Record& record) {
    int parameter = 1;
    return statement.bind(parameter, record.id) && all_fields<Record>([&](const auto& field, std::size_t) {
               return field.written != Written::Always ||
                      bind_field(statement, ++parameter, record.*field.member);
           });
}

// Fills `out` from the current row of a statement made by select(): column i
// fills field i. False, leaving `out` partly written, when a column does not
// fit its field (the row is unreadable).
template <typename Record>
bool read_row(const sqlite::Statement& row, Record& out) {
    return all_fields<Record>([&](const auto& field, std::size_t index) {
        return read_field(row, static_cast<int>(index), out.*field.member);
    });
}

}  // namespace kinfolio::record_sql
