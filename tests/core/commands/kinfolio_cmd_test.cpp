#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "temp_dir.h"

namespace kinfolio::testing {
namespace {

struct RunResult {
    int exit_status = -1;
    std::string output;
};

// Runs kinfolio-cmd with `input` on its standard input and collects its
// standard output (and standard error, when asked).
RunResult run_cmd(const std::string& arguments, const std::string& input, const TempDir& dir,
                  bool with_stderr = false) {
    const std::string input_path = dir.file("input.txt");
    std::ofstream(input_path) << input;
    const std::string command = std::string(KINFOLIO_CMD_PATH) + " " + arguments + " < '" + input_path + "'" +
                                (with_stderr ? " 2>&1" : "");
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, read);
    }
    const int status = pclose(pipe);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(KinfolioCmdTest, AnswersOneLinePerRequestThroughThePipe) {
    TempDir dir;
    const std::string db = "--db '" + dir.file("kinfolio.db") + "'";
    const RunResult first = run_cmd(
        db,
        R"({"cmd": "get_all_members", "args": {}})"
        "\n"
        R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
        "\n"
        "\n"
        "this is not json\n"
        R"({"cmd": "nope"})"
        "\n"
        R"({"cmd": "create_member", "args": {"member": {"id": "m", "name": "N", "gender": "male", "birth_date": "", "relationship": "self", "is_default": true, "created_at": "c"}}})"
        "\n"
        R"({"cmd": "get_all_members"})"
        "\n",
        dir);
    EXPECT_EQ(first.exit_status, 0);
    std::istringstream lines(first.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"error":"应用已锁定"})");
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"ok":null})");
    std::getline(lines, line);
    EXPECT_EQ(line.rfind(R"({"error":)", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"error":"没有名为 nope 的命令"})");
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"ok":null})");
    std::getline(lines, line);
    EXPECT_EQ(
        line,
        R"({"ok":[{"id":"m","name":"N","gender":"male","birth_date":"","relationship":"self","is_default":true,"created_at":"c",)"
        R"("blood_type":"","rh_factor":"","chronic_conditions":"","emergency_contact_name":"",)"
        R"("emergency_contact_relationship":"","emergency_contact_phone":""}]})");
    EXPECT_FALSE(std::getline(lines, line));

    // A second run starts locked again over the same file.
    const RunResult second = run_cmd(db,
                                     R"({"cmd": "get_all_members"})"
                                     "\n"
                                     R"({"cmd": "check_has_master_password"})"
                                     "\n",
                                     dir);
    EXPECT_EQ(second.output, "{\"error\":\"应用已锁定\"}\n{\"ok\":true}\n");
}

TEST(KinfolioCmdTest, StartUpFailuresGoToStandardErrorWithNonZeroExit) {
    TempDir dir;
    const RunResult missing_dir =
        run_cmd("--db '" + dir.file("no/such/dir/kinfolio.db") + "'", "", dir, true);
    EXPECT_NE(missing_dir.exit_status, 0);
    EXPECT_EQ(missing_dir.output.rfind("无法打开数据库: ", 0), 0u) << missing_dir.output;

    const RunResult usage = run_cmd("", "", dir, true);
    EXPECT_NE(usage.exit_status, 0);
    EXPECT_NE(usage.output.find("usage"), std::string::npos);
}

// An engine message carrying bytes that are not UTF-8 (here a trigger's own
// text) is answered with U+FFFD in their place; the runner goes on.
TEST(KinfolioCmdTest, AnErrorTextThatIsNotUtf8IsAnsweredAndTheRunnerGoesOn) {
    TempDir dir;
    const std::string path = dir.file("kinfolio.db");
    const std::string db = "--db '" + path + "'";
    ASSERT_EQ(run_cmd(db,
                      R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                      "\n",
                      dir)
                  .exit_status,
              0);
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection,
                           "CREATE TRIGGER refuse BEFORE INSERT ON family_members "
                           "BEGIN SELECT RAISE(ABORT, 'A\xFF"
                           "B'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(connection);

    const RunResult run = run_cmd(
        db,
        R"({"cmd": "unlock", "args": {"password": "pw"}})"
        "\n"
        R"({"cmd": "create_member", "args": {"member": {"id": "m", "name": "N", "gender": "male", "birth_date": "", "relationship": "self", "is_default": true, "created_at": "c"}}})"
        "\n"
        R"({"cmd": "get_all_members"})"
        "\n",
        dir);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output,
              "{\"ok\":null}\n"
              "{\"error\":\"数据库错误: A\xEF\xBF\xBD"
              "B\"}\n"
              "{\"ok\":[]}\n");
}

// The runner wipes through the same command: it too leaves a safety copy,
// in "backups" beside the database it was given.
TEST(KinfolioCmdTest, AWipeLeavesASafetyCopyBesideTheDatabase) {
    TempDir dir;
    const std::string db = "--db '" + dir.file("family.db") + "'";
    const RunResult run = run_cmd(db,
                                  R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                                  "\n"
                                  R"({"cmd": "wipe_all_data"})"
                                  "\n"
                                  R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                                  "\n"
                                  R"({"cmd": "list_safety_copies"})"
                                  "\n",
                                  dir);
    EXPECT_EQ(run.exit_status, 0);
    std::istringstream lines(run.output);
    std::string line;
    for (int i = 0; i < 3; ++i) {
        std::getline(lines, line);
        EXPECT_EQ(line, R"({"ok":null})");
    }
    std::getline(lines, line);
    const std::size_t name_at = line.find("\"file_name\":\"kinfolio-");
    ASSERT_NE(name_at, std::string::npos) << line;
    const std::size_t name_start = name_at + 13;
    const std::string name = line.substr(name_start, line.find('"', name_start) - name_start);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "backups" / name)) << name;
}

}  // namespace
}  // namespace kinfolio::testing
