#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"
#include "crypto/base64.h"
#include "labs/test_search_words.h"
#include "temp_dir.h"

namespace kinfolio::testing {

// A real database file in a temporary directory and the AppState over it
// (opened as the app opens it, with the catalogue's test names for the
// search), with a helper that calls commands through the dispatcher as the
// page does.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto database =
            Database::open(dir_.file("kinfolio.db"), Database::Access::ReadWrite, labs::test_search_words());
        ASSERT_TRUE(database.has_value()) << database.error().describe();
        state_ = std::make_unique<AppState>();
        state_->database = std::move(*database);
        state_->safety_copies = SafetyCopies::beside(dir_.file("kinfolio.db"));
        state_->preview_helper.program = KINFOLIO_PREVIEW_HELPER;
    }

    // Dispatches `name`; fails the test when the dispatcher does not take it.
    commands::Reply call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        auto reply = commands::dispatch(*state_, name, args);
        EXPECT_TRUE(reply.has_value()) << name << " was not taken";
        return reply.value_or(commands::Reply::failure("not taken"));
    }

    // Calls a command that must succeed and returns its parsed JSON result.
    nlohmann::json ok(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        const commands::Reply reply = call(name, args);
        EXPECT_TRUE(reply.ok) << name << " failed: " << reply.body;
        return reply.ok ? nlohmann::json::parse(reply.body) : nlohmann::json();
    }

    // Calls a command that must fail and returns its error text.
    std::string error(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        const commands::Reply reply = call(name, args);
        EXPECT_FALSE(reply.ok) << name << " unexpectedly answered " << reply.body;
        return reply.ok ? std::string() : reply.body;
    }

    void set_up_password(const std::string& password = "secret") {
        ok("setup_master_password", {{"password", password}});
    }

    TempDir dir_;
    std::unique_ptr<AppState> state_;
};

// `bytes` in padded Base64, as the page sends a file.
inline std::string base64_of(const std::string& bytes) {
    return crypto::base64::encode_padded(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The bytes a Base64 JSON string holds ("" when it holds none).
inline std::string bytes_of_base64(const nlohmann::json& text) {
    if (!text.is_string()) {
        return {};
    }
    const auto bytes = crypto::base64::decode_padded(text.get<std::string>());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

inline nlohmann::json member_json(const std::string& id, const std::string& name, bool is_default,
                                  const std::string& created_at) {
    return {{"id", id},
            {"name", name},
            {"gender", "male"},
            {"birth_date", ""},
            {"relationship", "self"},
            {"is_default", is_default},
            {"created_at", created_at}};
}

inline nlohmann::json vital_json(const std::string& id, const std::string& member_id,
                                 const std::string& date) {
    return {{"id", id},
            {"member_id", member_id},
            {"date", date},
            {"notes", ""},
            {"created_at", date + "T08:00:00.000Z"}};
}

inline nlohmann::json record_json(const std::string& id, const std::string& member_id,
                                  const std::string& type, const std::string& date) {
    return {{"id", id},
            {"member_id", member_id},
            {"record_type", type},
            {"title", "t-" + id},
            {"date", date},
            {"hospital", ""},
            {"doctor", ""},
            {"content", ""},
            {"attachments", "[]"},
            {"created_at", date + "T09:00:00.000Z"},
            {"updated_at", date + "T09:00:00.000Z"}};
}

// A plan taken daily at `times` from `start_date`, ongoing.
inline nlohmann::json medication_json(const std::string& id, const std::string& member_id,
                                      const std::string& start_date,
                                      const std::vector<std::string>& times = {"08:00"}) {
    return {{"id", id},
            {"member_id", member_id},
            {"name", "药-" + id},
            {"dose", "5 mg"},
            {"times", times},
            {"every_days", 1},
            {"weekdays", nlohmann::json::array()},
            {"as_needed", false},
            {"start_date", start_date},
            {"stop_date", ""},
            {"stop_reason", ""},
            {"reason", ""},
            {"prescriber", ""},
            {"notes", ""},
            {"reminders", true},
            {"created_at", start_date + "T07:00:00.000Z"},
            {"updated_at", start_date + "T07:00:00.000Z"}};
}

// A lab panel of two results, the first flagged.
inline nlohmann::json lab_panel_json(const std::string& id, const std::string& member_id,
                                     const std::string& date) {
    return {
        {"id", id},
        {"member_id", member_id},
        {"date", date},
        {"title", "血脂四项"},
        {"hospital", "协和医院"},
        {"record_id", ""},
        {"results",
         {{{"test", "tc"}, {"value", "5.8"}, {"unit", "mmol/L"}, {"range_text", "3.1-5.2"}, {"flag", "high"}},
          {{"test", "我的项目"}, {"value", "阴性"}, {"unit", ""}, {"range_text", "阴性"}, {"flag", ""}}}},
        {"created_at", date + "T10:00:00.000Z"},
        {"updated_at", date + "T10:00:00.000Z"}};
}

// A test the family adds: 同型半胱氨酸 in μmol/L, also printed in mg/L.
inline nlohmann::json lab_test_json(const std::string& id, const std::string& name,
                                    const std::string& abbreviation) {
    return {{"id", id},
            {"name", name},
            {"abbreviation", abbreviation},
            {"group_name", "其他"},
            {"unit", "μmol/L"},
            {"units", {{{"unit", "mg/L"}, {"amount", 1}, {"canonical_amount", 7.397}}}},
            {"range_text", "5-15"},
            {"created_at", "2024-01-01T00:00:00.000Z"},
            {"updated_at", "2024-01-01T00:00:00.000Z"}};
}

}  // namespace kinfolio::testing
