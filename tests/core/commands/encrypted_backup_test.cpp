/*
 * Checks that the encrypted export carries the same text as the plain one and that its password
 * argument is validated. The first test fills a database through commands, takes both exports and
 * opens the envelope directly with the crypto code. The second sends bad password arguments and
 * compares the full error texts.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "crypto/backup_envelope.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

TEST_F(CommandTest, TheEncryptedBackupHoldsExactlyThePlainExport) {
    set_up_password();
    ok("create_member", {{"member", member_json("m1", "李四", true, "2024-01-01T00:00:00.000Z")}});
    json vital = vital_json("v1", "m1", "2024-03-01");
    vital["notes"] = "饭后 \"测\"";
    ok("create_vital", {{"vital", vital}});
    ok("create_record", {{"record", record_json("r1", "m1", "allergy", "2024-02-02")}});
    const std::string plain = ok("export_data").get<std::string>();

    // Nothing changes between the two exports, so the opened document can be compared with the
    // plain one byte for byte.
    const std::string envelope = ok("export_encrypted_backup", {{"password", "家庭备份"}}).get<std::string>();
    EXPECT_EQ(json::parse(envelope)["format"], "kinfolio-encrypted-backup");
    EXPECT_EQ(envelope.find("李四"), std::string::npos);

    const auto opened = crypto::backup_envelope::open(envelope, "家庭备份");
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    EXPECT_TRUE(opened->encrypted);
    EXPECT_EQ(opened->document, plain);
    // A wrong password and an altered file share one message, so the answer does not tell which of
    // them happened.
    EXPECT_EQ(crypto::backup_envelope::open(envelope, "secret").error().display(),
              "备份密码错误或文件已被改动");
}

TEST_F(CommandTest, TheEncryptedBackupNeedsAPasswordThatIsNotEmpty) {
    set_up_password();
    EXPECT_EQ(error("export_encrypted_backup", {{"password", ""}}),
              "命令 export_encrypted_backup 的参数 password 有误: 备份密码不能为空");
    EXPECT_EQ(error("export_encrypted_backup"),
              "命令 export_encrypted_backup 的参数 password 有误: 缺少此参数");
    EXPECT_EQ(error("export_encrypted_backup", {{"password", 1234}}),
              "命令 export_encrypted_backup 的参数 password 有误: 应为文本，收到的是数字");
}

}  // namespace
}  // namespace kinfolio::testing
