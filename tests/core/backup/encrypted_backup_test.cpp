/*
 * Checks the password-protected form of a backup: that it holds the same text as the plain export,
 * that it opens with its own password and that a refused file leaves the data alone. The first two
 * tests use the command fixture directly, the others a small family exported both ways from the
 * same state. The plain export is the yardstick throughout, either as the opened content or as the
 * state after a restore. The backup's password and the app's master password are separate, and a
 * replace from an encrypted backup is given both.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/document.h"
#include "backup/envelope.h"
#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

TEST_F(CommandTest, TheEncryptedBackupHoldsExactlyThePlainExport) {
    set_up_password();
    ok("create_member", {{"member", member_json("m1", "李四", true, "2024-01-01T00:00:00.000Z")}});
    json vital = vital_json("v1", "m1", "2024-03-01");
    // Quotes and non-ASCII text need care in JSON, so they show that the content comes back
    // unaltered from the envelope.
    vital["notes"] = "饭后 \"测\"";
    ok("create_vital", {{"vital", vital}});
    ok("create_record", {{"record", record_json("r1", "m1", "allergy", "2024-02-02")}});
    const std::string plain = ok("export_data").get<std::string>();

    const std::string envelope = ok("export_encrypted_backup", {{"password", "家庭备份"}}).get<std::string>();
    EXPECT_EQ(json::parse(envelope)["format"], "kinfolio-encrypted-backup");
    // The member's name must not be readable in the envelope's text.
    EXPECT_EQ(envelope.find("李四"), std::string::npos);

    const auto opened = backup_envelope::open(envelope, "家庭备份", plain.size());
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    // There are two layers: the outer result fails when the envelope cannot be opened, and the
    // inner optional is empty when the text is no envelope. The fallback text makes the second
    // case fail visibly.
    EXPECT_EQ(opened->value_or("(not an envelope)"), plain);
    EXPECT_EQ(backup_envelope::open(envelope, "secret", plain.size()).error().display(),
              "备份密码错误或文件已被改动");
}

// Empty, left out and of the wrong type are three refusals with texts of their own, each naming
// the command and the parameter.
TEST_F(CommandTest, TheEncryptedBackupNeedsAPasswordThatIsNotEmpty) {
    set_up_password();
    EXPECT_EQ(error("export_encrypted_backup", {{"password", ""}}),
              "命令 export_encrypted_backup 的参数 password 有误: 备份密码不能为空");
    EXPECT_EQ(error("export_encrypted_backup"),
              "命令 export_encrypted_backup 的参数 password 有误: 缺少此参数");
    EXPECT_EQ(error("export_encrypted_backup", {{"password", 1234}}),
              "命令 export_encrypted_backup 的参数 password 有误: 应为文本，收到的是数字");
}

// A family's plain export and its encrypted export.
struct Exports {
    std::string plain;
    std::string encrypted;
};

class EncryptedRestoreTest : public CommandTest {
protected:
    // Both exports are taken with no change between them, so the plain text is exactly what a
    // restore of the encrypted one has to bring back.
    Exports make_family(const std::string& password) {
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "赵六", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_vital", {{"vital", vital_json("v1", "m1", "2024-03-01")}});
        ok("create_record", {{"record", record_json("r1", "m1", "checkup", "2024-02-02")}});
        return {ok("export_data").get<std::string>(),
                ok("export_encrypted_backup", {{"password", password}}).get<std::string>()};
    }
};

TEST_F(EncryptedRestoreTest, AnEncryptedBackupPreviewsAndRestoresWithItsPassword) {
    const Exports exports = make_family("备份 pw");
    ok("wipe_all_data");
    set_up_password("new");

    const json preview = ok("preview_backup", {{"backup", exports.encrypted}, {"password", "备份 pw"}});
    EXPECT_EQ(preview["encrypted"], true);
    EXPECT_EQ(preview["format_version"], kBackupFormatVersion);
    EXPECT_EQ(preview["member_count"], 1);
    EXPECT_EQ(preview["vital_count"], 1);
    EXPECT_EQ(preview["record_count"], 1);

    // password opens the backup, and masterPassword is the one set after the wipe. The family's
    // first master password is not needed.
    const json summary = ok("restore_backup", {{"backup", exports.encrypted},
                                               {"mode", "replace"},
                                               {"password", "备份 pw"},
                                               {"masterPassword", "new"}});
    EXPECT_EQ(summary["members"]["added"], 1);
    EXPECT_EQ(ok("export_data").get<std::string>(), exports.plain);

    // A plain backup needs no password and ignores one; null is no password.
    EXPECT_EQ(ok("preview_backup", {{"backup", exports.plain}})["encrypted"], false);
    EXPECT_EQ(ok("preview_backup", {{"backup", exports.plain}, {"password", "anything"}})["encrypted"],
              false);
    EXPECT_EQ(ok("preview_backup", {{"backup", exports.plain}, {"password", nullptr}})["encrypted"], false);
    EXPECT_EQ(error("preview_backup", {{"backup", exports.plain}, {"password", 7}}),
              "命令 preview_backup 的参数 password 有误: 应为文本，收到的是数字");
}

TEST_F(EncryptedRestoreTest, AMissingOrWrongPasswordOrAChangedFileChangesNothing) {
    const Exports exports = make_family("right");
    // Added after the backup was made. A replace that got through by mistake would remove this
    // member and show up in the comparison at the end.
    ok("create_member", {{"member", member_json("m2", "以后加的", false, "2024-05-01T00:00:00.000Z")}});
    const std::string before = ok("export_data").get<std::string>();

    json changed = json::parse(exports.encrypted);
    std::string ciphertext = changed["ciphertext"];
    // The letter always changes: 'A' turns into 'B' and anything else into 'A'.
    ciphertext[10] = ciphertext[10] == 'A' ? 'B' : 'A';  // still Base64, one byte different
    changed["ciphertext"] = ciphertext;

    struct Case {
        std::string what;
        std::string backup;
        json password;  // null: left out
        std::string error;
    };
    // An empty password is treated like a missing one. A wrong password and a changed ciphertext
    // share one message, whereas a file cut in half is reported as incomplete even with the right
    // password.
    const std::vector<Case> cases = {
        {"no password", exports.encrypted, nullptr, "此备份已加密，请输入备份密码"},
        {"empty password", exports.encrypted, "", "此备份已加密，请输入备份密码"},
        {"wrong password", exports.encrypted, "wrong", "备份密码错误或文件已被改动"},
        {"changed ciphertext", changed.dump(2), "right", "备份密码错误或文件已被改动"},
        {"cut short", exports.encrypted.substr(0, exports.encrypted.size() / 2), "right",
         "备份文件有误: 文件不完整，可能未复制完。加密备份不完整或已损坏（不是完整的 JSON 文本）"},
    };
    for (const Case& c : cases) {
        // Preview and restore have to refuse with the same text. The preview is also handed mode
        // and masterPassword, which must not change its answer.
        for (const std::string command : {"preview_backup", "restore_backup"}) {
            json args = {{"backup", c.backup}, {"mode", "replace"}, {"masterPassword", "secret"}};
            if (!c.password.is_null()) {
                args["password"] = c.password;
            }
            EXPECT_EQ(error(command, args), c.error) << command << ": " << c.what;
        }
    }
    EXPECT_EQ(ok("export_data").get<std::string>(), before);
    EXPECT_EQ(ok("list_safety_copies"), json::array());  // refused before any copy
}

}  // namespace
}  // namespace kinfolio::testing
