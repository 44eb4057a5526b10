/*
 * Checks how raw text from a page becomes a shell action or a refusal, and how the bridge token is
 * taken off the front of a message. The inputs are mostly hostile or malformed: wrong types,
 * embedded zero bytes, broken UTF-8, deep nesting and megabytes of text. Each table pairs an input
 * with its exact outcome, so a changed rule shows up as one failing row.
 */
#include "shell/page_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/download_names.h"

namespace kinfolio::shell {
namespace {

// Four MiB, long enough to show that size alone neither breaks the reader nor slips past a limit.
const std::string kHuge(4 * 1024 * 1024, 'x');

// Every message is refused or read, whatever its shape; none throws.
TEST(PageRequestsTest, ShellActionsReadOnlyTheirFormsAndRefuseEverythingElse) {
    struct Case {
        std::string text;
        // One string stands for the whole outcome, so a row also fixes which kind of action was
        // read and not just that it was accepted.
        std::string
            expected;  // "print", "savePdf:<name>", "showFile:<path>", "open:<id>", or the refusal text
    };
    const std::string refused(kActionRefused);
    // The savePdf rows show the naming rules: folder parts are dropped, ".pdf" is added unless
    // already there, and a name with nothing left becomes "download.pdf". So "../../.bashrc" gives
    // ".bashrc.pdf". An attachment id may have 128 characters but not 129.
    const std::vector<Case> cases = {
        {R"({"action":"print"})", "print"},
        {R"({"action":"print","fileName":7})", "print"},
        {R"({"action":"savePdf","fileName":"就诊摘要"})", "savePdf:就诊摘要.pdf"},
        {R"({"action":"savePdf","fileName":"summary.pdf"})", "savePdf:summary.pdf"},
        {R"({"action":"savePdf","fileName":"../../.bashrc"})", "savePdf:.bashrc.pdf"},
        {R"({"action":"savePdf","fileName":""})", "savePdf:download.pdf"},
        {R"({"action":"savePdf","fileName":"../"})", "savePdf:download.pdf"},
        {R"({"action":"showFile","path":"/media/u盘/就诊摘要.pdf"})", "showFile:/media/u盘/就诊摘要.pdf"},
        {R"({"action":"showFile","path":"relative/file.pdf"})", refused},
        {R"({"action":"showFile","path":""})", refused},
        {R"({"action":"showFile","path":"/a\u0000b"})", refused},
        {R"({"action":"showFile","path":7})", refused},
        {R"({"action":"showFile"})", refused},
        {R"({"action":"showFile","fileName":"/x.pdf"})", refused},
        // The action of the wrong type.
        {R"({"action":5})", refused},
        {R"({"action":["print"]})", refused},
        {R"({"action":null})", refused},
        {R"({"action":{"print":true}})", refused},
        {R"({"action":true})", refused},
        {R"({"action":"Print"})", refused},
        {R"({"action":")" + kHuge + R"("})", refused},
        // fileName missing or of the wrong type.
        {R"({"action":"savePdf"})", refused},
        {R"({"action":"savePdf","fileName":null})", refused},
        {R"({"action":"savePdf","fileName":42})", refused},
        {R"({"action":"savePdf","fileName":["a"]})", refused},
        {R"({"action":"savePdf","fileName":{"a":1}})", refused},
        {R"({"action":"savePdf","fileName":"a\u0000b"})", refused},
        {"{\"action\":\"savePdf\",\"fileName\":\"\xe5\xe5\"}", refused},  // not UTF-8
        // An attached file to open: its id, which must be a short text.
        {R"({"action":"openAttachment","id":"3f2a77c0"})", "open:3f2a77c0"},
        {R"({"action":"openAttachment"})", refused},
        {R"({"action":"openAttachment","id":""})", refused},
        {R"({"action":"openAttachment","id":7})", refused},
        {R"({"action":"openAttachment","id":"a\u0000b"})", refused},
        {R"({"action":"openAttachment","id":")" + std::string(129, 'a') + R"("})", refused},
        {R"({"action":"openAttachment","id":")" + std::string(128, 'a') + R"("})",
         "open:" + std::string(128, 'a')},
        // Not an object, or not JSON.
        {"", refused},
        {"null", refused},
        {"42", refused},
        {R"(["print"])", refused},
        {R"("print")", refused},
        {R"({"action":"print")", refused},
        {std::string(100000, '['), refused},
        {"\xff\xfe", refused},
        {kHuge, refused},
    };
    for (const auto& c : cases) {
        // Cut to 80 bytes so that a failing row with kHuge does not flood the output.
        SCOPED_TRACE(c.text.substr(0, 80));
        const auto action = read_shell_action(c.text);
        // Rebuilds the table's notation from the result. The last branch takes any kind not named
        // before it as savePdf.
        std::string seen;
        if (!action) {
            seen = action.error();
        } else if (action->kind == ShellAction::Kind::Print) {
            seen = "print";
        } else if (action->kind == ShellAction::Kind::OpenAttachment) {
            seen = "open:" + action->attachment_id;
        } else if (action->kind == ShellAction::Kind::ShowFile) {
            seen = "showFile:" + action->path;
        } else {
            seen = "savePdf:" + action->pdf_name;
        }
        EXPECT_EQ(seen, c.expected);
    }
}

// However long the name the page asks for, the file's name fits a file
// system's 255 bytes with room for " (n)" and still ends in ".pdf".
TEST(PageRequestsTest, AHugeFileNameIsShortenedAndKeepsItsExtension) {
    // The second name already ends in ".pdf", so cutting it must not lose that ending; the third
    // has another extension, and the result must still end in ".pdf".
    for (const std::string& requested : {kHuge, kHuge + ".pdf", std::string(2000, 'y') + ".tar.gz"}) {
        const auto action = read_shell_action(R"({"action":"savePdf","fileName":")" + requested + R"("})");
        ASSERT_TRUE(action.has_value());
        EXPECT_LE(action->pdf_name.size(), kMaxDownloadNameBytes);
        // The lower bound keeps the shortening from cutting too much: the name must come within 8
        // bytes of the limit.
        EXPECT_GT(action->pdf_name.size(), kMaxDownloadNameBytes - 8);
        EXPECT_TRUE(action->pdf_name.ends_with(".pdf")) << action->pdf_name;
    }
}

TEST(PageRequestsTest, TheBridgeTokenMustStartTheMessage) {
    struct Case {
        std::string message;
        // nullopt means the message was refused. An empty string is different: the token was right
        // and nothing followed it.
        std::optional<std::string> expected;
    };
    // Sixteen characters, so the row with the first 15 is one short of a match and must be
    // refused. The "x" row shows that the token counts only at the very start.
    const std::string token = "0123456789abcdef";
    const std::vector<Case> cases = {
        {token + R"({"cmd":"lock"})", R"({"cmd":"lock"})"},
        {token, ""},
        {token + kHuge, kHuge},
        {R"({"cmd":"lock"})", std::nullopt},
        {token.substr(0, 15), std::nullopt},
        {"x" + token, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        // The remainder must come back unchanged, which the kHuge row checks over its full length.
        EXPECT_EQ(strip_bridge_token(c.message, token), c.expected);
    }
    // No token at all (not yet made) lets nothing through.
    EXPECT_EQ(strip_bridge_token("anything", ""), std::nullopt);
}

}  // namespace
}  // namespace kinfolio::shell
