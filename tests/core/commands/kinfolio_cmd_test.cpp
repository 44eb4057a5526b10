/*
 * Runs the kinfolio-cmd program as a separate process, feeds it one JSON request per line and
 * compares the lines it answers. Most tests go through run_cmd, which returns once the program has
 * ended; the file permission test opens its own pipe because it must look while the program is
 * still running. Every run starts locked, so a later run over the same database has to unlock
 * before it can read members. Each test works in its own temporary directory, which also holds the
 * input file handed to the shell.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/request_reader.h"
#include "db/database.h"
#include "temp_dir.h"

namespace kinfolio::testing {
namespace {

// The status stays -1 when the pipe could not be opened or the shell did not exit normally, so
// neither can pass for a successful run.
struct RunResult {
    int exit_status = -1;
    std::string output;
};

// Runs kinfolio-cmd with `input` on its standard input and collects its
// standard output (and standard error, when asked). `shell_prefix` runs in
// the same shell just before it (a umask, a limit).
RunResult run_cmd(const std::string& arguments, const std::string& input, const TempDir& dir,
                  bool with_stderr = false, const std::string& shell_prefix = "") {
    // A popen stream goes one way and this one carries the output, so the input has to reach the
    // program through a file.
    const std::string input_path = dir.file("input.txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // shell opens the file.
    std::ofstream(input_path) << input;
    // The pieces are joined as they are: shell_prefix must end with its own separator, such as ";
    // ", and callers must quote paths inside arguments. The input path stands in single quotes and
    // so must not contain one.
    const std::string command = shell_prefix + std::string(KINFOLIO_CMD_PATH) + " " + arguments + " < '" +
                                input_path + "'" + (with_stderr ? " 2>&1" : "");
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    // Reading on until fread returns 0 lets the program finish writing; closing the pipe earlier
    // could cut it off. Appending by length keeps zero bytes too.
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
    // Seven input lines give six answers, because the blank line gets none. The order matters: the
    // first request arrives before a password exists and is refused as locked, and the broken line
    // and the unknown command must not stop the requests after them. The last request also shows
    // that args may be left out.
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
    // rfind with position 0 tests for a prefix. The rest of the message is left open here.
    EXPECT_EQ(line.rfind(R"({"error":)", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"error":"没有名为 nope 的命令"})");
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"ok":null})");
    std::getline(lines, line);
    // The request left out the optional fields: they come back as empty strings, and updated_at
    // takes the value of created_at, "c".
    EXPECT_EQ(
        line,
        R"({"ok":[{"id":"m","name":"N","gender":"male","birth_date":"","relationship":"self","is_default":true,"created_at":"c",)"
        R"("blood_type":"","rh_factor":"","chronic_conditions":"","emergency_contact_name":"",)"
        R"("emergency_contact_relationship":"","emergency_contact_phone":"","updated_at":"c"}]})");
    // No further line may follow, which also confirms that the blank request went unanswered.
    EXPECT_FALSE(std::getline(lines, line));

    // A second run starts locked again over the same file.
    const RunResult second = run_cmd(db,
                                     R"({"cmd": "get_all_members"})"
                                     "\n"
                                     R"({"cmd": "check_has_master_password"})"
                                     "\n",
                                     dir);
    // Whether a password exists can be asked while locked; the member list cannot.
    EXPECT_EQ(second.output, "{\"error\":\"应用已锁定\"}\n{\"ok\":true}\n");
}

TEST(KinfolioCmdTest, StartUpFailuresGoToStandardErrorWithNonZeroExit) {
    TempDir dir;
    // Standard error is merged into the output here, since a start-up failure is reported there
    // and not as a JSON answer.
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
    // The first run creates the tables and ends before the test opens the file itself, so the
    // trigger has a family_members table to attach to.
    ASSERT_EQ(run_cmd(db,
                      R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                      "\n",
                      dir)
                  .exit_status,
              0);
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
    // and the B would become part of it. The byte 0xFF cannot occur in UTF-8. ABORT undoes the
    // insert, which is why the member list is empty at the end.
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
    // EF BF BD is U+FFFD in UTF-8, standing where the single byte FF was. The third answer shows
    // that the program still serves requests after the failed one.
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
    // These are the answers to the setup, the wipe and the second setup; the list of copies is the
    // fourth line.
    for (int i = 0; i < 3; ++i) {
        std::getline(lines, line);
        EXPECT_EQ(line, R"({"ok":null})");
    }
    std::getline(lines, line);
    const std::size_t name_at = line.find("\"file_name\":\"kinfolio-");
    ASSERT_NE(name_at, std::string::npos) << line;
    // The 13 characters skipped are "file_name":" up to and including the quote that opens the
    // value, so the name begins at "kinfolio-" and runs to the next quote. That beginning is
    // expected although the database is called family.db.
    const std::size_t name_start = name_at + 13;
    const std::string name = line.substr(name_start, line.find('"', name_start) - name_start);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "backups" / name)) << name;
}

// The line ends with its newline, so further requests can be appended directly.
constexpr const char* kSetup = R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                               "\n";

// lstat looks at the entry itself and does not follow a link. The mask drops the file type and
// keeps the permission bits with the set-id and sticky bits, so a stray one of those would also
// fail a comparison with 0600. A missing file is recorded as a failure and gives 0, which lets the
// caller go on to the other files.
mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        ADD_FAILURE() << "missing: " << path;
        return 0;
    }
    return info.st_mode & 07777;
}

// The runner starts as the window does: under a caller's usual 022 mask the
// database it creates, its journals and its lock file are still owner-only
// (examined while the runner has the database open, so the journals exist).
TEST(KinfolioCmdTest, CreatesOwnerOnlyFilesWhateverTheCallersMask) {
    TempDir dir;
    const std::filesystem::path db = dir.path() / "family.db";
    const std::filesystem::path output = dir.path() / "output.txt";
    // The mask is set in the shell, and exec then turns that shell into the runner, which inherits
    // it. The answers go to a file because this pipe is used for writing.
    const std::string command = "umask 022; exec " + std::string(KINFOLIO_CMD_PATH) + " --db '" +
                                db.string() + "' > '" + output.string() + "'";
    FILE* runner = popen(command.c_str(), "w");
    ASSERT_NE(runner, nullptr);
    std::fputs(kSetup, runner);
    // Without the flush the request could stay in this process's buffer, and the loop below would
    // wait for an answer that cannot come.
    std::fflush(runner);
    std::string answer;
    // Waits up to 3000 times 10 ms, about 30 seconds, for a complete line. Once it is there the
    // password has been stored, so the database and its journals exist.
    for (int tries = 0; tries < 3000 && answer.find('\n') == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(output);
        answer.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The modes are collected before pclose and compared after it: SQLite normally removes the
    // -wal and -shm files when the last connection closes.
    std::map<std::string, mode_t> modes;
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
        modes[suffix] = permissions(db.string() + suffix);
    }
    // Closing the pipe ends the runner's input, and pclose waits until it has exited.
    pclose(runner);
    EXPECT_EQ(answer, "{\"ok\":null}\n");
    for (const auto& [suffix, mode] : modes) {
        EXPECT_EQ(mode, 0600u) << "family.db" << suffix;
    }
}

// A file that cannot be opened reads as an empty string, which differs from the non-empty text the
// tests expect.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A database path the runner must not use is refused before anything is
// created or opened: a link at the database's name or a journal's, a
// folder there, a file of another user, a path that is not UTF-8. What the
// link leads to is left as it was.
TEST(KinfolioCmdTest, RefusesADatabaseItMustNotUseAndTouchesNothing) {
    enum class Make { Nothing, Link, Folder, OthersFile };
    // The field made is null only for Make::Nothing, the one kind whose branch does not read it.
    // The journal cases create a link at the journal's name and nothing at the database's own.
    const struct {
        const char* name;
        const char* file_name;  // the database's name inside the folder
        Make make;
        const char* made;  // the name made, when something is
        const char* message;
    } cases[] = {
        {"linked database", "family.db", Make::Link, "family.db", "数据库文件是符号链接，拒绝使用: "},
        {"linked write-ahead log", "family.db", Make::Link, "family.db-wal",
         "数据库文件是符号链接，拒绝使用: "},
        {"linked shared memory", "family.db", Make::Link, "family.db-shm",
         "数据库文件是符号链接，拒绝使用: "},
        {"a folder", "family.db", Make::Folder, "family.db", "数据库文件不是普通文件，拒绝使用: "},
        {"another user's file", "family.db", Make::OthersFile, "family.db",
         "数据库文件属于其他用户，拒绝使用: "},
        {"path not UTF-8", "family\xff.db", Make::Nothing, nullptr, "数据库路径不是有效的 UTF-8，拒绝使用: "},
    };
    for (const auto& c : cases) {
        if (c.make == Make::OthersFile && ::geteuid() != 0) {
            continue;  // only root can give a file away
        }
        TempDir dir;
        // The folder is kept apart from target.db and from the input file that run_cmd writes, so
        // its listing shows nothing but the prepared entry and whatever the runner adds.
        const std::filesystem::path folder = dir.path() / "data";
        std::filesystem::create_directory(folder);
        const std::string target_bytes = "someone's file";
        std::ofstream(dir.path() / "target.db", std::ios::binary) << target_bytes;
        switch (c.make) {
            case Make::Nothing:
                break;
            case Make::Link:
                std::filesystem::create_symlink(dir.path() / "target.db", folder / c.made);
                break;
            case Make::Folder:
                std::filesystem::create_directory(folder / c.made);
                break;
            case Make::OthersFile:
                std::filesystem::copy_file(dir.path() / "target.db", folder / c.made);
                // The runner is started by root here, so any other user id makes the file foreign
                // to it.
                ASSERT_EQ(::chown((folder / c.made).c_str(), 65534, 65534), 0);
                break;
        }
        // At most one entry exists before the run, so the unspecified order of a directory listing
        // cannot upset the comparison.
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            before.push_back(entry.path().filename().string());
        }

        // The request would set up a password if the path were accepted, so a runner that went
        // ahead would leave files behind.
        const RunResult run = run_cmd("--db '" + (folder / c.file_name).string() + "'", kSetup, dir, true);
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.name << ": " << run.output;
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            after.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(after, before) << c.name;
        // Writing through a link would show up here and not in the folder's listing.
        EXPECT_EQ(read_file(dir.path() / "target.db"), target_bytes) << c.name;
        if (c.make == Make::OthersFile) {
            EXPECT_EQ(read_file(folder / c.made), target_bytes) << c.name;
        }
    }
}

// A database that can be read but not written (here: no file of the
// runner may grow, as on a full disk) opens read-only: reads answer, every
// change answers that writing is impossible, and standard error says so.
TEST(KinfolioCmdTest, ADatabaseThatCannotBeWrittenOpensReadOnly) {
    TempDir dir;
    const std::string db = "--db '" + dir.file("family.db") + "'";
    // This run has no limit, so there is a stored member for the read-only run to find.
    ASSERT_EQ(
        run_cmd(
            db,
            std::string(kSetup) +
                R"({"cmd": "create_member", "args": {"member": {"id": "m", "name": "N", "gender": "male", "birth_date": "", "relationship": "self", "is_default": true, "created_at": "c"}}})"
                "\n",
            dir)
            .output,
        "{\"ok\":null}\n{\"ok\":null}\n");

    // Going past a file size limit normally kills the process with SIGXFSZ. The trap makes the
    // shell ignore that signal, the runner inherits this, and its writes fail with an error
    // instead. The limit does not touch the answers, which go through a pipe, nor the input file,
    // which is written before the shell starts.
    const RunResult run = run_cmd(db,
                                  R"({"cmd": "unlock", "args": {"password": "pw"}})"
                                  "\n"
                                  R"({"cmd": "delete_member", "args": {"id": "m"}})"
                                  "\n"
                                  R"({"cmd": "get_all_members"})"
                                  "\n",
                                  dir, true, "trap '' XFSZ; ulimit -f 0; ");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    // The notice comes first because the database is opened before any request is answered.
    std::getline(lines, line);
    EXPECT_EQ(line, std::string(Database::kReadOnlyText) + ": " + dir.file("family.db"));
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"ok":null})");
    std::getline(lines, line);
    EXPECT_EQ(line, std::string(R"({"error":"数据库错误: )") + Database::kReadOnlyText + "\"}");
    std::getline(lines, line);
    // The member is still listed, so the refused deletion changed nothing.
    EXPECT_NE(line.find(R"("id":"m")"), std::string::npos) << line;
}

// A backup larger than the request reader's threshold, on one line: its
// escapes (the emoji as a surrogate pair) come back exactly, and the same
// line cut off inside the backup is answered as a line that is not JSON.
TEST(KinfolioCmdTest, ALargeBackupOnOneLineRestoresItsTextsExactly) {
    TempDir dir;
    // The text mixes a newline, quotes, a backslash and a character beyond 16 bits, each of which
    // needs escaping. The 300 dashes add size: 300 records with them make more than 90,000 bytes.
    const std::string content = "复查\n\"空腹\" \\ 😀" + std::string(300, '-');
    nlohmann::json records = nlohmann::json::array();
    for (int index = 0; index < 300; ++index) {
        nlohmann::json record = record_json("r" + std::to_string(index), "m1", "checkup", "2024-01-01");
        record["content"] = content;
        records.push_back(record);
    }
    const nlohmann::json document = {
        {"format_version", 3},
        {"members", {member_json("m1", "李四", true, "2024-01-01T00:00:00.000Z")}},
        {"vital_signs", nlohmann::json::array()},
        {"medical_records", records}};
    const std::string backup = nlohmann::json(document.dump()).dump(-1, ' ', /*ensure_ascii=*/true);
    // Guards the purpose of the test: were the threshold raised above this size, the backup would
    // no longer count as large and the test should fail here.
    ASSERT_GT(backup.size(), commands::kLargeStringBytes);
    // The dumped backup already carries its own quotes, so none are added around it.
    const std::string restore =
        R"({"cmd": "restore_backup", "args": {"mode": "merge", "backup": )" + backup + "}}";
    // The first half of the request is sent as a line of its own before the whole one. Since the
    // text before the backup is short, the cut falls inside the backup string.
    const RunResult run =
        run_cmd("--db '" + dir.file("kinfolio.db") + "'",
                R"({"cmd": "setup_master_password", "args": {"password": "pw"}})"
                "\n" +
                    restore.substr(0, restore.size() / 2) + "\n" + restore + "\n" +
                    R"({"cmd": "get_records", "args": {"memberId": "m1", "recordType": ""}})"
                    "\n",
                dir);
    EXPECT_EQ(run.exit_status, 0);
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"ok":null})");
    std::getline(lines, line);
    EXPECT_EQ(line, R"({"error":"请求格式有误: 应为 JSON 对象 {\"cmd\": 命令名, \"args\": {...}}"})");
    std::getline(lines, line);
    // All 300 records count as added, so the cut line before stored none of them and did not
    // disturb the reading of the next line.
    EXPECT_EQ(nlohmann::json::parse(line)["ok"]["medical_records"]["added"], 300) << line.substr(0, 200);
    std::getline(lines, line);
    const nlohmann::json stored = nlohmann::json::parse(line)["ok"];
    ASSERT_EQ(stored.size(), 300U);
    for (const nlohmann::json& record : stored) {
        EXPECT_EQ(record["content"], content);
    }
}

}  // namespace
}  // namespace kinfolio::testing
