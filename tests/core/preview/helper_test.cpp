/*
 * Runs previews through a separate helper process and checks what comes back to the caller. The
 * real helper's results are held against an in-process render of the same input, while a
 * misbehaving program put in its place shows how timeouts, crashes and unusable answers become
 * errors with fixed texts. That program leaves its process id in a file, which lets the test ask
 * the system whether the process is still there. The remaining tests cover a helper that cannot be
 * started and the search for the helper's path relative to the running program.
 */
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/helper_process.h"
#include "preview/renderer.h"
#include "sample_files.h"
#include "temp_dir.h"

namespace kinfolio::testing {
namespace {

using preview::Helper;
using preview::render_in_helper;

// Sets no deadline, so the real helper runs under the default that Helper itself carries.
Helper real_helper() {
    return {.program = KINFOLIO_PREVIEW_HELPER, .arguments = {}};
}

// The helper draws exactly what the renderer draws in this process, and
// passes on what it refuses with the renderer's reason.
TEST(PreviewHelperTest, DrawsAndRefusesExactlyAsTheRendererDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        int64_t page;
        preview::Limits limits;
    };
    // The first three cases draw and the other four are refused. Pages count from 0, so page 1 of
    // a one-page PDF is past the end, and 200 x 200 = 40000 pixels is far over a limit of 100. The
    // varied limits also show that they reach the other process.
    const std::vector<Case> cases = {
        {"a PDF's first page", sample_pdf(3), "application/pdf", 0, {.longest_edge = 320}},
        {"a PDF's last page, large", sample_pdf(3), "application/pdf", 2, {.longest_edge = 1600}},
        {"a photo", sample_jpeg(900, 600), "image/jpeg", 0, {.longest_edge = 320}},
        {"a page that is not there", sample_pdf(1), "application/pdf", 1, {}},
        {"bytes of another type", sample_png(10, 10), "image/jpeg", 0, {}},
        {"a damaged PDF", sample_pdf(1).substr(0, 200), "application/pdf", 0, {}},
        {"a photo over the pixel limit", sample_png(200, 200), "image/png", 0, {.max_source_pixels = 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto here = preview::render(c.bytes, c.type, c.page, c.limits);
        const auto there = render_in_helper(real_helper(), c.bytes, c.type, c.page, c.limits);
        // Has to stop the case on a mismatch, because the lines below dereference both results
        // according to `here` alone.
        ASSERT_EQ(here.has_value(), there.has_value());
        if (here) {
            EXPECT_EQ(there->width, here->width);
            EXPECT_EQ(there->height, here->height);
            EXPECT_EQ(there->page_count, here->page_count);
            // Compares the encoded bytes, not just the picture, so both sides must encode the same
            // pixels in the same way.
            EXPECT_EQ(there->png, here->png);
        } else {
            EXPECT_EQ(there.error().display(), here.error().display());
        }
    }
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has exited but
// was not waited for still exists, so true means it was reaped as well as ended. Any other error,
// such as EPERM, counts as still there. The pid must be above 0, since 0 would address the
// caller's own process group.
bool process_is_gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// A helper that hangs, crashes, answers nonsense or fails is a file without
// a preview: it is killed when its deadline passes, always waited for, and
// the next render works.
TEST(PreviewHelperTest, AHelperThatHangsOrCrashesIsAFileWithoutPreviewAndLeavesNoProcess) {
    const TempDir dir;
    const std::string pid_file = dir.file("helper.pid");
    struct Case {
        const char* mode;
        std::string bytes;
        std::string text;
    };
    // 25 MiB. The hanging program never reads, so a sender that blocked until all input was taken
    // would never get to its deadline.
    const std::string large(std::size_t{25} << 20, 'x');  // more than a socket holds unread
    // "garbage" exits 0, so only its answer can give it away. "fails" starts its answer plausibly
    // but exits 3, and gets the same text as a crash: the exit status decides before the answer
    // does.
    const std::vector<Case> cases = {
        {"hang", sample_pdf(1), "数据格式有误: 无法预览此文件（预览超时）"},
        {"hang", large, "数据格式有误: 无法预览此文件（预览超时）"},
        {"crash", sample_pdf(1), "数据格式有误: 无法预览此文件（预览程序异常退出）"},
        {"garbage", sample_pdf(1), "数据格式有误: 无法预览此文件（预览程序的回答无法读取）"},
        {"fails", sample_pdf(1), "数据格式有误: 无法预览此文件（预览程序异常退出）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " with " + std::to_string(c.bytes.size()) + " bytes");
        // The cases share one pid file, so the previous case's id must not be left to be read as
        // this one's. Removing a file that is not there is no error.
        std::filesystem::remove(pid_file);
        const Helper stand_in{.program = KINFOLIO_PREVIEW_STAND_IN,
                              .arguments = {c.mode, pid_file},
                              .deadline = std::chrono::milliseconds(400)};
        const auto drawn = render_in_helper(stand_in, c.bytes, "application/pdf", 0, {});
        ASSERT_FALSE(drawn.has_value());
        EXPECT_EQ(drawn.error().display(), c.text);
        // Stays 0 when the file was never written, and the assertion then stops the test before
        // process_is_gone is asked about pid 0.
        pid_t pid = 0;
        std::ifstream(pid_file) >> pid;
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(process_is_gone(pid)) << pid;
        EXPECT_TRUE(render_in_helper(real_helper(), sample_pdf(1), "application/pdf", 0, {}).has_value());
    }
}

TEST(PreviewHelperTest, WithoutAHelperThereIsNoPreview) {
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::string text;
    };
    // An empty path and a path with nothing behind it are told apart: the first is reported as no
    // helper found, the second as a helper that could not be started.
    const std::vector<Case> cases = {
        {"none named", {}, "数据格式有误: 无法预览此文件（未找到预览程序）"},
        {"not there", "/nonexistent/kinfolio-preview", "数据格式有误: 无法预览此文件（无法启动预览程序）"},
    };
    for (const Case& c : cases) {
        const auto drawn =
            render_in_helper({.program = c.program, .arguments = {}}, sample_png(4, 4), "image/png", 0, {});
        ASSERT_FALSE(drawn.has_value()) << c.name;
        EXPECT_EQ(drawn.error().display(), c.text) << c.name;
    }
}

// The helper is found beside the running program (a build tree) or in
// ../lib/kinfolio from it (installed), and only as an executable file.
TEST(PreviewHelperTest, TheHelperIsFoundBesideTheProgramOrWhereItIsInstalled) {
    struct Case {
        const char* name;
        const char* program;                   // the running program, relative to the folder
        std::vector<std::string> executables;  // made, relative to the folder
        std::vector<std::string> others;       // made without the right to run them
        std::string found;                     // relative, "" for none
    };
    const std::vector<Case> cases = {
        {"build tree", "src/app/kinfolio", {"src/app/kinfolio-preview"}, {}, "src/app/kinfolio-preview"},
        {"installed",
         "usr/bin/kinfolio",
         {"usr/lib/kinfolio/kinfolio-preview"},
         {},
         "usr/lib/kinfolio/kinfolio-preview"},
        {"both: beside wins",
         "usr/bin/kinfolio",
         {"usr/bin/kinfolio-preview", "usr/lib/kinfolio/kinfolio-preview"},
         {},
         "usr/bin/kinfolio-preview"},
        {"not executable", "src/app/kinfolio", {}, {"src/app/kinfolio-preview"}, ""},
        {"a folder of that name", "src/app/kinfolio", {}, {}, ""},
        {"nowhere", "usr/bin/kinfolio", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a helper made for an earlier one cannot be found by a
        // later one.
        const TempDir dir;
        // The stream is a temporary and closes at the end of its statement, before chmod runs.
        // chmod then sets exactly the given bits, whatever the umask left. A failed assertion in
        // here leaves only the lambda, not the test.
        const auto make = [&](const std::string& relative, mode_t mode) {
            const std::filesystem::path path = dir.path() / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "#!/bin/sh\n";
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
        };
        for (const std::string& relative : c.executables) {
            make(relative, 0700);
        }
        for (const std::string& relative : c.others) {
            make(relative, 0600);
        }
        // Directories normally carry execute bits too, so a check of permissions alone would take
        // this folder for the helper.
        if (std::string(c.name) == "a folder of that name") {
            std::filesystem::create_directories(dir.path() / "src/app/kinfolio-preview");
        }
        // The running program itself is never created, so the search has to work from its path
        // alone.
        const std::filesystem::path found = preview::helper_beside(dir.path() / c.program);
        // Joining an empty string would give the folder with a trailing slash instead of an empty
        // path, hence the separate branch. Paths compare by their text, so a result still holding
        // ".." would not match the installed case.
        EXPECT_EQ(found, c.found.empty() ? std::filesystem::path() : dir.path() / c.found);
    }
}

}  // namespace
}  // namespace kinfolio::testing
