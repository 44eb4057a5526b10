/*
 * Exercises start-up from choosing the data directory to opening the database in it, on real files
 * under temporary directories. Most tests go through start(), which claims the directory and then
 * opens the state from the claimed path. A claim lasts as long as its ClaimedDatabase object, so
 * whether a test keeps or drops that object decides if the next claim is refused. The claims also
 * set the process's umask, which is shared by whatever runs later in the same process.
 */
#include <csignal>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance/database_lock.h"
#include "startup/data_directory.h"
#include "startup/setup.h"
#include "temp_dir.h"

namespace kinfolio::startup {
namespace {

// Becomes the last directory name below the data home, so expected paths end in it and the refusal
// tests look for it in the message.
constexpr std::string_view kId = "org.example.Test";

// The sources are tried in order, and an empty or relative value counts as absent. With
// {"relative/data", "/home/u", nullopt} the first is passed over and the second gives
// /home/u/.local/share/org.example.Test; only the first source is used without .local/share.
TEST(ResolveDataDirectoryTest, FollowsTheXdgConvention) {
    const struct {
        HomeSources sources;
        std::string expected;  // empty: no home
    } cases[] = {
        {{"/data", "/home/u", "/home/p"}, "/data/org.example.Test"},
        {{std::nullopt, "/home/u", "/home/p"}, "/home/u/.local/share/org.example.Test"},
        {{"", "/home/u", "/home/p"}, "/home/u/.local/share/org.example.Test"},
        {{"relative/data", "/home/u", std::nullopt}, "/home/u/.local/share/org.example.Test"},
        {{std::nullopt, std::nullopt, "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, "", "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, "relative", "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, std::nullopt, std::nullopt}, ""},
        {{std::nullopt, "", ""}, ""},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_data_directory(c.sources, kId);
        // The ASSERTs guard error() and the dereference, each of which is defined only in its own
        // state of the result.
        if (c.expected.empty()) {
            ASSERT_FALSE(resolved.has_value());
            EXPECT_EQ(resolved.error(), "无法获取应用数据目录");
        } else {
            ASSERT_TRUE(resolved.has_value()) << c.expected;
            EXPECT_EQ(resolved->string(), c.expected);
        }
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the bytes are flushed and the file closed before the next
// statement runs. Existing content is replaced.
void write_all(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the app's start-up does before the window: claim the directory,
// then open the database in it.
std::expected<std::shared_ptr<AppState>, std::string> start(const HomeSources& sources,
                                                            std::optional<ClaimedDatabase>* keep = nullptr) {
    // Without keep, the claim ends when this function returns even though the state lives on. A
    // test that needs the directory to stay held must pass keep.
    auto claimed = claim_data_directory(sources, kId);
    if (!claimed)
        return std::unexpected(claimed.error().message);
    // Opened before the move below, since the path is read out of the claim. The claim is handed
    // over even when opening fails.
    auto state = open_app_state(claimed->database);
    if (keep)
        keep->emplace(std::move(*claimed));
    return state;
}

// Uses lstat, so a link reports its own mode and a dangling one still has an answer. The mask
// drops the file type: 040755 becomes 0755. If lstat fails, the expectation is recorded and the
// zeroed struct gives 0.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the process's file-creation mask for one test, as the app does.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    // Runs on an early return from a failed ASSERT too, and also undoes masks that the claims set
    // in between.
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The mask can only be read by setting it, so it is zero for a moment; no other thread may create
// files meanwhile.
mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Both claims, the window's and kinfolio-cmd's, leave the process creating
// owner-only files, whatever mask it started with; and a claimed database
// opens the same way for both.
TEST(ClaimTest, BothClaimsMakeNewFilesOwnerOnly) {
    testing::TempDir temp;
    // A loose start makes the later 077 meaningful: a file requested with 0644 stays 0644 under
    // 022 but becomes 0600 under 077.
    const Umask mask(022);
    {
        const auto window = claim_data_directory({temp.path().string(), std::nullopt, std::nullopt}, kId);
        ASSERT_TRUE(window.has_value()) << window.error().message;
        EXPECT_EQ(current_umask(), 077u);
        EXPECT_EQ(window->database, temp.path() / kId / "kinfolio.db");
    }  // the window ends

    ::umask(022);
    // The mask was loosened again just above; otherwise the 077 left by the window's claim would
    // satisfy the next check whatever this claim did.
    auto runner = claim_database_file(temp.path() / kId / "kinfolio.db");
    ASSERT_TRUE(runner.has_value()) << runner.error().message;
    EXPECT_EQ(current_umask(), 077u);
    auto state = open_app_state(runner->database);
    ASSERT_TRUE(state.has_value()) << state.error();
    EXPECT_EQ(mode_of(runner->database), 0600u);
    EXPECT_EQ((*state)->safety_copies.folder(), temp.path() / kId / "backups");
}

// kinfolio-cmd's claim refuses a database a window holds, and a path that
// is not UTF-8 before anything is created.
TEST(ClaimTest, TheRunnersClaimRefusesAWindowsDatabaseAndAPathThatIsNotUtf8) {
    testing::TempDir temp;
    std::optional<ClaimedDatabase> window;
    // The returned state is dropped at the end of this statement, so the refusal below rests on
    // the kept claim, not on an open database.
    ASSERT_TRUE(start({temp.path().string(), std::nullopt, std::nullopt}, &window).has_value());
    const auto database = temp.path() / kId / "kinfolio.db";
    auto refused = claim_database_file(database);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().in_use);
    EXPECT_EQ(refused.error().message, "数据库正被 Mendora 窗口使用，请先关闭窗口: " + database.string());

    // The byte 0xff occurs in no valid UTF-8 text.
    const auto not_utf8 = temp.path() / "family\xff.db";
    auto bad = claim_database_file(not_utf8);
    ASSERT_FALSE(bad.has_value());
    EXPECT_FALSE(bad.error().in_use);
    EXPECT_TRUE(bad.error().message.starts_with("数据库路径不是有效的 UTF-8，拒绝使用: "))
        << bad.error().message;
    // The lock file's absence shows that the path was checked before locking began.
    EXPECT_FALSE(std::filesystem::exists(instance::lock_file_for(not_utf8)));
}

TEST(OpenAppStateTest, CreatesAnOwnerOnlyDataDirectoryAndTheDatabaseLocked) {
    testing::TempDir temp;
    const Umask mask(077);
    const HomeSources sources{std::nullopt, temp.path().string(), std::nullopt};
    auto state = start(sources);
    ASSERT_TRUE(state.has_value()) << state.error();
    EXPECT_FALSE((*state)->lock_state.is_unlocked());
    EXPECT_EQ((*state)->database->has_master_password(), false);

    const auto dir = temp.path() / ".local/share" / kId;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "kinfolio.db"));
    EXPECT_EQ(mode_of(dir), 0700u);
    // Covers whatever start-up left in the directory, not just the database. A subdirectory would
    // fail here, even at 0700.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(mode_of(entry.path()) & 0777, 0600u) << entry.path();
    }
}

TEST(OpenAppStateTest, AFullDiskAtStartOpensTheDataReadOnly) {
    testing::TempDir temp;
    const HomeSources sources{std::nullopt, temp.path().string(), std::nullopt};
    {
        // Creates the database while writing still works; the block closes it again before the
        // limit is set.
        auto first = start(sources);
        ASSERT_TRUE(first.has_value()) << first.error();
    }
    // Declared outside the block so the result can be checked after the limit is lifted. An ASSERT
    // inside would return with the limit and the signal setting still in place.
    std::expected<std::shared_ptr<AppState>, std::string> again;
    {
        // No file of this process may grow (SIGXFSZ ignored, so writes fail
        // with EFBIG): to SQLite that is a full disk.
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        // Only the soft limit drops to 0. The hard limit stays, because an unprivileged process
        // could not raise it again.
        const rlimit none{0, previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
        again = start(sources);
        // The limit goes back before the handler, so no write can meet the limit with the signal's
        // default action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE((*again)->database->read_only());
    EXPECT_TRUE((*again)->database->read_backup().has_value());
    // Files can grow again by now, so this refusal comes from the database's read-only state and
    // not from a failing write.
    const auto saved = (*again)->database->save_settings({});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().payload(), Database::kReadOnlyText);
}

TEST(OpenAppStateTest, TightensOurOwnExistingDirectoryToOwnerOnly) {
    testing::TempDir temp;
    const auto dir = temp.path() / kId;
    // The mode given here depends on the current umask; the chmod that follows sets exactly 0755,
    // so there is something to tighten.
    std::filesystem::create_directory(dir);
    ::chmod(dir.c_str(), 0755);
    auto state = start({temp.path().string(), std::nullopt, std::nullopt});
    ASSERT_TRUE(state.has_value()) << state.error();
    EXPECT_EQ(mode_of(dir), 0700u);
}

// A directory or database that is a link, or that belongs to someone else,
// is refused with a message naming it, and nothing in it or behind it is
// created, changed or tightened.
TEST(OpenAppStateTest, RefusesLinksAndOtherUsersFilesWithoutTouchingThem) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        // Builds the case under `data` (XDG_DATA_HOME); `dir` is data/<id>.
        void (*make)(const std::filesystem::path& data, const std::filesystem::path& dir);
        // Only the start of the message; the path comes after it.
        const char* message;
        bool needs_root;
    } cases[] = {
        {"linked directory",
         [](const std::filesystem::path& data, const std::filesystem::path& dir) {
             // The link's target lies inside the temporary directory, so anything created behind
             // the link appears in the listing taken afterwards.
             std::filesystem::create_directory(data / "elsewhere");
             std::filesystem::create_directory_symlink(data / "elsewhere", dir);
         },
         "数据目录是符号链接，拒绝使用: ", false},
        {"linked database",
         [](const std::filesystem::path& data, const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir);
             write_all(data / "target.db", "someone's file");
             std::filesystem::create_symlink(data / "target.db", dir / "kinfolio.db");
         },
         "数据库文件是符号链接，拒绝使用: ", false},
        {"linked journal",
         [](const std::filesystem::path& data, const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir);
             // The target does not exist, so opening through the link for creation would add a
             // "nowhere" entry. There is no kinfolio.db either: the journal's name is checked by
             // itself.
             std::filesystem::create_symlink(data / "nowhere", dir / "kinfolio.db-wal");
         },
         "数据库文件是符号链接，拒绝使用: ", false},
        {"directory of another user",
         [](const std::filesystem::path&, const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir);
             ::chmod(dir.c_str(), 0755);
             // A failed ASSERT leaves only this lambda, not the test.
             ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         },
         "数据目录属于其他用户，拒绝使用: ", true},
        {"database of another user",
         [](const std::filesystem::path&, const std::filesystem::path& dir) {
             ::mkdir(dir.c_str(), 0700);
             // The directory stays the test's own at 0700, leaving the file's owner as the one
             // ground for refusal.
             write_all(dir / "kinfolio.db", "");
             ASSERT_EQ(::chown((dir / "kinfolio.db").c_str(), 65534, 65534), 0);
         },
         "数据库文件属于其他用户，拒绝使用: ", true},
    };
    for (const auto& c : cases) {
        if (c.needs_root && !root)
            continue;  // only root can give a file away
        testing::TempDir temp;
        const auto dir = temp.path() / kId;
        c.make(temp.path(), dir);
        // Path and mode together reveal an entry that was created, removed or tightened.
        std::vector<std::pair<std::string, mode_t>> before;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
            before.emplace_back(entry.path().string(), mode_of(entry.path()));
        }

        auto state = start({temp.path().string(), std::nullopt, std::nullopt});
        ASSERT_FALSE(state.has_value()) << c.name;
        EXPECT_TRUE(state.error().starts_with(c.message)) << c.name << ": " << state.error();
        EXPECT_NE(state.error().find(kId), std::string::npos) << state.error();

        std::vector<std::pair<std::string, mode_t>> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
            after.emplace_back(entry.path().string(), mode_of(entry.path()));
        }
        EXPECT_EQ(after, before) << c.name;
    }
}

TEST(OpenAppStateTest, StopsWithTheFailureAndLeavesFilesInTheWayUntouched) {
    testing::TempDir temp;
    // A data directory whose parent is a regular file cannot be created.
    const auto blocker = temp.path() / "blocker";
    // The length is explicit because the literal holds a zero byte: 16 characters of text plus 3
    // bytes make 19, where a plain C string would stop at 16.
    const std::string blocker_bytes("keep these bytes\0\x01\x02", 19);
    write_all(blocker, blocker_bytes);
    auto blocked = start({blocker.string(), std::nullopt, std::nullopt});
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().starts_with("无法打开数据库: ")) << blocked.error();
    EXPECT_EQ(read_all(blocker), blocker_bytes);

    // A file that is not a database.
    const auto dir = temp.path() / "data" / kId;
    std::filesystem::create_directories(dir);
    std::string garbage(8192, '\0');
    // Byte 0 is 7, byte 1 is 138 and byte 2 is 269 - 256 = 13, so the file does not begin with
    // SQLite's header text.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 131 + 7);
    write_all(dir / "kinfolio.db", garbage);
    auto corrupt = start({(temp.path() / "data").string(), std::nullopt, std::nullopt});
    ASSERT_FALSE(corrupt.has_value());
    // The ending is SQLite's own wording for such a file.
    EXPECT_TRUE(corrupt.error().ends_with(": file is not a database")) << corrupt.error();
    EXPECT_EQ(read_all(dir / "kinfolio.db"), garbage);

    auto homeless = start({});
    ASSERT_FALSE(homeless.has_value());
    EXPECT_EQ(homeless.error(), "无法获取应用数据目录");
}

// One window per data directory, however the directory is reached; a
// kinfolio-cmd run cannot share a database with a window.
TEST(ClaimDataDirectoryTest, OneHolderPerDirectoryThroughEveryPath) {
    testing::TempDir temp;
    const auto data = temp.path() / "data";
    std::filesystem::create_directory(data);
    // The link stands in for the parent. A linked parent is accepted, unlike a link in place of
    // the application's own directory, and must lead to the same lock.
    std::filesystem::create_directory_symlink(data, temp.path() / "other-data");

    std::optional<ClaimedDatabase> first;
    ASSERT_TRUE(start({data.string(), std::nullopt, std::nullopt}, &first).has_value());

    for (const auto& path : {data, temp.path() / "other-data"}) {
        // Both claims live in one process, so the lock has to conflict between separate holders
        // there, which classic fcntl record locks do not.
        auto second = claim_data_directory({path.string(), std::nullopt, std::nullopt}, kId);
        ASSERT_FALSE(second.has_value()) << path;
        EXPECT_TRUE(second.error().in_use) << second.error().message;
        EXPECT_TRUE(
            second.error().message.starts_with("数据目录正被另一个 Mendora 窗口或 kinfolio-cmd 使用: "));
    }
    const auto database = data / kId / "kinfolio.db";
    auto reader = instance::DatabaseLock::acquire(database, instance::LockMode::Shared);
    ASSERT_FALSE(reader.has_value());
    EXPECT_TRUE(reader.error().held_elsewhere);

    first.reset();  // the window ends
    // Shared holders coexist, but together or singly they keep a window out.
    auto reader_a = instance::DatabaseLock::acquire(database, instance::LockMode::Shared);
    auto reader_b = instance::DatabaseLock::acquire(database, instance::LockMode::Shared);
    ASSERT_TRUE(reader_a.has_value() && reader_b.has_value()) << "readers share";
    auto window = claim_data_directory({data.string(), std::nullopt, std::nullopt}, kId);
    ASSERT_FALSE(window.has_value());
    EXPECT_TRUE(window.error().in_use);
    // Assigning an error destroys the lock held in the result, which releases it; both readers
    // must go before a window can claim.
    reader_a = std::unexpected(instance::LockFailure{});
    reader_b = std::unexpected(instance::LockFailure{});
    EXPECT_TRUE(claim_data_directory({data.string(), std::nullopt, std::nullopt}, kId).has_value());
    // The claim above was a temporary and is over, so the lock file has to outlast its holder for
    // its mode to be read.
    EXPECT_EQ(mode_of(instance::lock_file_for(database)) & 0077, 0u) << "the lock file is owner-only";
}

}  // namespace
}  // namespace kinfolio::startup
