#include "commands/master_password_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/held_derivation.h"
#include "crypto/base64.h"
#include "crypto/key_handling.h"
#include "temp_dir.h"

namespace kinfolio::commands {
namespace {

// Setup and unlock each run Argon2 over 19 MiB twice, so these tests keep
// the number of calls small and reuse one row where they can.
class MasterPasswordCommandsTest : public ::testing::Test {
protected:
    // A fresh AppState over the test's file, as a new start of the process makes.
    std::unique_ptr<AppState> start() {
        auto database = Database::open(path_);
        EXPECT_TRUE(database.has_value()) << database.error().describe();
        auto state = std::make_unique<AppState>();
        state->database = std::move(*database);
        return state;
    }

    static bool unlocked(const AppState& state) { return require_unlocked(state).has_value(); }

    static std::string error_of(const Result<void>& result) {
        return result.has_value() ? std::string("(succeeded)") : result.error().display();
    }

    static std::optional<MasterKeyRow> stored_row(AppState& state) {
        auto row = state.database->get_master_key();
        EXPECT_TRUE(row.has_value()) << row.error().display();
        return row.value_or(std::nullopt);
    }

    static bool has_password(AppState& state) {
        const Result<bool> answer = check_has_master_password(state);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(false);
    }

    // Runs one statement on a second connection to the same file.
    void execute(const std::string& sql) {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &connection), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(connection);
    }

    testing::TempDir dir_;
    std::string path_ = dir_.file("kinfolio.db");
};

TEST_F(MasterPasswordCommandsTest, FirstStartSetupRestartUnlockReplaceAndLock) {
    auto state = start();
    EXPECT_FALSE(has_password(*state));
    EXPECT_EQ(error_of(unlock(*state, "first")), "未设置主密码");
    EXPECT_FALSE(unlocked(*state));

    ASSERT_TRUE(setup_master_password(*state, "first").has_value());
    EXPECT_TRUE(has_password(*state));
    EXPECT_TRUE(unlocked(*state));
    const auto first_row = stored_row(*state);
    ASSERT_TRUE(first_row.has_value());
    EXPECT_EQ(first_row->salt.size(), 24u);
    EXPECT_TRUE(first_row->salt.ends_with("=="));
    EXPECT_EQ(crypto::base64::decode_padded(first_row->salt).value_or(std::vector<uint8_t>{}).size(), 16u);
    EXPECT_TRUE(first_row->verifier.starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_EQ(first_row->verifier.size(), 97u);
    EXPECT_EQ(first_row->encrypted_key.size(), 96u);

    // A restart begins locked although the row exists.
    state.reset();
    state = start();
    EXPECT_TRUE(has_password(*state));
    EXPECT_FALSE(unlocked(*state));
    EXPECT_EQ(error_of(unlock(*state, "First")), "密码错误");
    EXPECT_EQ(require_unlocked(*state).error().display(), "应用已锁定");
    ASSERT_TRUE(unlock(*state, "first").has_value());
    EXPECT_TRUE(unlocked(*state));

    // A failed unlock leaves an unlocked application unlocked.
    EXPECT_EQ(error_of(unlock(*state, "wrong")), "密码错误");
    EXPECT_TRUE(unlocked(*state));

    // Setup while unlocked replaces the row (an empty password is accepted).
    ASSERT_TRUE(setup_master_password(*state, "").has_value());
    const auto second_row = stored_row(*state);
    ASSERT_TRUE(second_row.has_value());
    EXPECT_NE(second_row->salt, first_row->salt);
    EXPECT_NE(second_row->encrypted_key, first_row->encrypted_key);
    EXPECT_EQ(error_of(unlock(*state, "first")), "密码错误");
    EXPECT_TRUE(unlock(*state, "").has_value());

    lock(*state);
    lock(*state);
    EXPECT_FALSE(unlocked(*state));

    // While locked with a row present, setup is refused and changes nothing.
    EXPECT_EQ(error_of(setup_master_password(*state, "third")), "应用已锁定");
    EXPECT_FALSE(unlocked(*state));
    const auto unchanged = stored_row(*state);
    ASSERT_TRUE(unchanged.has_value());
    EXPECT_EQ(unchanged->salt, second_row->salt);
    EXPECT_EQ(unchanged->verifier, second_row->verifier);
    EXPECT_EQ(unchanged->encrypted_key, second_row->encrypted_key);
}

TEST_F(MasterPasswordCommandsTest, DamagedRowFailsUnlockWithTheTextOfTheFailingStep) {
    auto state = start();
    ASSERT_TRUE(setup_master_password(*state, "secret").has_value());
    lock(*state);
    const MasterKeyRow good = *stored_row(*state);

    std::string changed_key = good.encrypted_key;
    changed_key[30] = changed_key[30] == 'A' ? 'B' : 'A';
    const std::string other_salt = crypto::base64::encode_padded(std::vector<uint8_t>(16, 7));
    const std::string short_salt = crypto::base64::encode_padded(std::vector<uint8_t>(4, 7));
    const std::string other_verifier = crypto::create_password_hash("other").value();

    const std::string kUnreadable = "数据库错误: 主密码记录无法读取: 哈希解析失败: ";
    struct Case {
        const char* name;
        MasterKeyRow row;
        std::string text;  // exact, or a prefix when it ends in ": "
    };
    const std::vector<Case> cases = {
        // A verifier that cannot be read is a damaged row, never "密码错误".
        {"verifier not PHC", {good.salt, "not a PHC string", good.encrypted_key}, kUnreadable},
        {"verifier empty", {good.salt, "", good.encrypted_key}, kUnreadable},
        {"verifier cut short", {good.salt, good.verifier.substr(0, 40), good.encrypted_key}, kUnreadable},
        {"verifier with a NUL inside",
         {good.salt, good.verifier + std::string(1, '\0') + "tail", good.encrypted_key},
         kUnreadable},
        // A tampered cost is refused at once instead of holding unlock for hours.
        {"verifier costs above the ceiling",
         {good.salt, "$argon2id$v=19$m=19456,t=4294967295,p=1" + good.verifier.substr(30),
          good.encrypted_key},
         kUnreadable},
        {"salt not Base64",
         {"!!!!", good.verifier, good.encrypted_key},
         "编码错误: 位置 0 的字符 (字节值 33) 不是 Base64 字符"},
        {"salt too short", {short_salt, good.verifier, good.encrypted_key}, "加密错误: 密钥派生失败: "},
        {"other salt", {other_salt, good.verifier, good.encrypted_key}, "加密错误: 解密失败: "},
        {"other password's verifier", {good.salt, other_verifier, good.encrypted_key}, "密码错误"},
        {"changed wrapped key", {good.salt, good.verifier, changed_key}, "加密错误: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(state->database->save_master_key(c.row).has_value());
        const std::string text = error_of(unlock(*state, "secret"));
        if (c.text.ends_with(": ")) {
            EXPECT_TRUE(text.starts_with(c.text)) << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_FALSE(unlocked(*state));
    }

    ASSERT_TRUE(state->database->save_master_key(good).has_value());
    EXPECT_TRUE(unlock(*state, "secret").has_value());
}

// The same data key, re-wrapped: the old password stops working, the new one
// unlocks, and the key unwrapped with either is byte for byte the one before.
TEST_F(MasterPasswordCommandsTest, ChangingThePasswordRewrapsTheSameDataKey) {
    auto state = start();
    ASSERT_TRUE(setup_master_password(*state, "old").has_value());
    const MasterKeyRow before = *stored_row(*state);
    const auto unwrap = [](const MasterKeyRow& row, std::string_view password) {
        const auto salt = crypto::base64::decode_padded(row.salt).value();
        const auto kek = crypto::derive_key(password, salt).value();
        auto key = crypto::decrypt_data_key(row.encrypted_key, kek.span()).value();
        return std::vector<uint8_t>(key.span().begin(), key.span().end());
    };

    EXPECT_EQ(error_of(change_master_password(*state, "wrong", "new")), "密码错误");
    EXPECT_EQ(stored_row(*state)->verifier, before.verifier);

    ASSERT_TRUE(change_master_password(*state, "old", "new").has_value());
    const MasterKeyRow after = *stored_row(*state);
    EXPECT_NE(after.salt, before.salt);
    EXPECT_EQ(unwrap(after, "new"), unwrap(before, "old"));
    EXPECT_TRUE(unlocked(*state));

    lock(*state);
    EXPECT_EQ(error_of(unlock(*state, "old")), "密码错误");
    EXPECT_TRUE(unlock(*state, "new").has_value());
}

// A failed read of whether a password is set must not count as "not set".
TEST_F(MasterPasswordCommandsTest, SetupStopsWhenItCannotTellWhetherAPasswordIsSet) {
    auto state = start();
    execute("ALTER TABLE master_key RENAME TO master_key_hidden");
    const std::string text = error_of(setup_master_password(*state, "secret"));
    EXPECT_TRUE(text.starts_with("数据库错误: ")) << text;
    EXPECT_FALSE(unlocked(*state));
    EXPECT_FALSE(check_has_master_password(*state).has_value());
}

// Another process's setup landing between the check and the write wins: a
// trigger stores "their" row just before this setup's own insert runs.
TEST_F(MasterPasswordCommandsTest, FirstSetupLosingToAnotherProcessAnswersAlreadySet) {
    auto state = start();
    execute(
        "CREATE TRIGGER other_process BEFORE INSERT ON master_key WHEN NEW.verifier != 'theirs' BEGIN "
        "INSERT INTO master_key (id, salt, verifier, encrypted_key) VALUES (1, 's', 'theirs', 'k'); END;");

    EXPECT_EQ(error_of(setup_master_password(*state, "mine")), "主密码已设置");
    EXPECT_FALSE(unlocked(*state));
    const auto row = stored_row(*state);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->verifier, "theirs");
}

TEST_F(MasterPasswordCommandsTest, RefusedStoreLeavesTheApplicationLockedAndWithoutARow) {
    auto state = start();
    execute("CREATE TRIGGER refuse BEFORE INSERT ON master_key BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    EXPECT_EQ(error_of(setup_master_password(*state, "secret")), "数据库错误: refused");
    EXPECT_FALSE(unlocked(*state));
    EXPECT_FALSE(has_password(*state));
}

// A lock taken while a command derives its key wins: the command answers
// "应用已锁定", the state stays locked and the stored row is the one before.
TEST_F(MasterPasswordCommandsTest, ALockTakenWhileTheKeyIsDerivedWins) {
    struct Case {
        const char* name;
        bool password_set;  // a row is stored before the command
        bool unlocked;      // the state is unlocked before the command
        std::function<Result<void>(AppState&)> command;
    };
    const std::vector<Case> cases = {
        {"unlock", true, false, [](AppState& state) { return unlock(state, "secret"); }},
        {"first setup", false, false, [](AppState& state) { return setup_master_password(state, "new"); }},
        {"setup over the password", true, true,
         [](AppState& state) { return setup_master_password(state, "new"); }},
        {"change", true, true,
         [](AppState& state) { return change_master_password(state, "secret", "new"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = start();
        execute("DELETE FROM master_key");
        if (c.password_set) {
            ASSERT_TRUE(setup_master_password(*state, "secret").has_value());
        }
        if (!c.unlocked) {
            lock(*state);
        }
        const std::optional<MasterKeyRow> before = stored_row(*state);

        testing::HeldDerivation held;
        state->derive_key = held.derivation();
        held.arm();
        auto outcome = std::async(std::launch::async, [&] { return c.command(*state); });
        held.wait_until_held();
        lock(*state);
        held.release();

        EXPECT_EQ(error_of(outcome.get()), "应用已锁定");
        EXPECT_FALSE(unlocked(*state));
        const std::optional<MasterKeyRow> after = stored_row(*state);
        ASSERT_EQ(after.has_value(), before.has_value());
        if (before) {
            EXPECT_EQ(after->verifier, before->verifier);
            EXPECT_EQ(after->encrypted_key, before->encrypted_key);
        }
        // The same command with no lock in its way succeeds.
        if (c.password_set) {
            ASSERT_TRUE(unlock(*state, "secret").has_value());
        }
        if (!c.unlocked) {
            lock(*state);
        }
        EXPECT_EQ(error_of(c.command(*state)), "(succeeded)");
        EXPECT_TRUE(unlocked(*state));
    }
}

}  // namespace
}  // namespace kinfolio::commands
