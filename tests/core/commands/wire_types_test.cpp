/*
 * Checks the text that names the page's type for a core C++ type, such as "number | null" for an
 * optional number. One test covers plain, wrapped and list types through type_of, the other visits
 * the fields of one model and checks how word lists affect their types.
 */
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/reports.h"
#include "backup/restore.h"
#include "commands/replies.h"
#include "commands/wire_types.h"
#include "crypto/secret_bytes.h"
#include "models/records.h"

namespace kinfolio::testing {
namespace {

using commands::wire::type_of;

TEST(WireTypeTest, EachCoreTypeHasThePagesType) {
    // Result adds nothing to the name, while optional adds "| null". An optional inside a vector
    // needs parentheses, because "number | null[]" would mean a number or an array of nulls.
    const std::pair<std::string, std::string> cases[] = {
        {type_of<void>(), "null"},
        {type_of<Result<void>>(), "null"},
        {type_of<Result<bool>>(), "boolean"},
        {type_of<int64_t>(), "number"},
        {type_of<std::optional<int32_t>>(), "number | null"},
        {type_of<std::string_view>(), "string"},
        {type_of<crypto::SecretBytes>(), "string"},
        {type_of<Result<commands::JsonText>>(), "string"},
        {type_of<RestoreMode>(), "RestoreMode"},
        {type_of<Result<std::vector<FamilyMember>>>(), "FamilyMember[]"},
        {type_of<std::optional<VitalSign>>(), "VitalSign | null"},
        {type_of<std::vector<std::optional<double>>>(), "(number | null)[]"},
        {type_of<RestoreSummary>(), "RestoreResult"},
    };
    for (const auto& [written, expected] : cases) {
        EXPECT_EQ(written, expected);
    }
}

// A field with a closed word list has the list's type; an open list (the
// core stores any text there) leaves the field a text.
TEST(WireTypeTest, AFieldsWordListIsItsTypeUnlessTheListIsOpen) {
    // Looking up a name that no field has gives an empty text, so a renamed field fails the checks
    // below.
    std::map<std::string, std::string> types;
    for_each_field<FamilyMember>(
        [&](const auto& field) { types[std::string(field.name)] = commands::wire::field_type_of(field); });
    EXPECT_EQ(types["blood_type"], "BloodType");
    EXPECT_EQ(types["rh_factor"], "RhFactor");
    EXPECT_EQ(types["gender"], "string");
    EXPECT_EQ(types["is_default"], "boolean");
    // These two pin what the checks above rest on, so opening or closing a list shows up here as
    // the cause.
    ASSERT_TRUE(rules::kGenders.open);
    ASSERT_FALSE(rules::kBloodTypes.open);
}

}  // namespace
}  // namespace kinfolio::testing
