/*
 * Runs the attachment commands against a core holding one member and two records, and checks what
 * they store, list, count, preview and refuse. A file goes in as Base64 through add_attachment,
 * whose reply is the id that later calls use to read, preview or delete it. The tests then look at
 * the same file from several sides: the id list on its record, list_attachments, the bytes read
 * back and the usage totals. Deletion is followed through 最近删除, where files stay counted until
 * their item is discarded or restored. The last tests swap the preview helper held in the shared
 * state and put the real one back.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/attachment_commands.h"
#include "crypto/sha256.h"
#include "models/attachment_rules.h"
#include "preview/sample_files.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Fixture with member m1 and checkup records r1 and r2. Two records let a test change one and
// check that the other keeps its own files.
class AttachmentCommandTest : public CommandTest {
protected:
    void SetUp() override {
        // The base fixture and the password come before the first command, and the member is
        // created before the records that carry its id.
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "王芳", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("r1", "m1", "checkup", "2024-05-06")}});
        ok("create_record", {{"record", record_json("r2", "m1", "checkup", "2024-06-07")}});
    }

    // Encodes the raw bytes for the request and returns the new file's id, which is the command's
    // whole reply.
    std::string attach(const std::string& record, const std::string& name, const std::string& type,
                       const std::string& bytes) {
        return ok("add_attachment",
                  {{"recordId", record}, {"fileName", name}, {"mimeType", type}, {"data", base64_of(bytes)}})
            .get<std::string>();
    }

    // A record carries its attachment ids as JSON text inside a string field, so the field is
    // parsed a second time to give an array that tests can compare in order.
    json record_attachments(const std::string& id) {
        for (const json& record : ok("get_records", {{"memberId", "m1"}, {"recordType", ""}})) {
            if (record["id"] == id) {
                return json::parse(record["attachments"].get<std::string>());
            }
        }
        // ADD_FAILURE marks the test failed but does not stop it. The null returned next equals no
        // array, so the caller's comparison fails too instead of passing as an empty list.
        ADD_FAILURE() << "no record " << id;
        return nullptr;
    }
};

TEST_F(AttachmentCommandTest, AFileIsStoredDescribedListedWithItsRecordAndReadBackWhole) {
    const std::string bytes = "abc";
    const std::string first = attach("r1", "血常规.jpg", "image/jpeg", bytes);
    const std::string second = attach("r1", "体检报告.pdf", "application/pdf", sample_pdf(1));
    EXPECT_NE(first, second);
    // The ids are compared in the order the files were added, and r2 must stay empty.
    EXPECT_EQ(record_attachments("r1"), json::array({first, second}));
    EXPECT_EQ(record_attachments("r2"), json::array());

    const json listed = ok("list_attachments", {{"recordId", "r1"}});
    // Stops the test here on a wrong count, because the lines below index elements 0 and 1 of a
    // const array without a bounds check.
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0]["id"], first);
    EXPECT_EQ(listed[0]["file_name"], "血常规.jpg");
    EXPECT_EQ(listed[0]["mime_type"], "image/jpeg");
    EXPECT_EQ(listed[0]["owner_kind"], "record");
    EXPECT_EQ(listed[0]["owner_id"], "r1");
    // The size is that of the decoded bytes: "abc" counts 3, although its Base64 text has 4
    // characters.
    EXPECT_EQ(listed[0]["size_bytes"], 3);
    // The SHA-256 of "abc" (FIPS 180-2's example).
    EXPECT_EQ(listed[0]["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 24 is the length of a UTC time with milliseconds, such as 2024-01-01T00:00:00.000Z.
    EXPECT_EQ(listed[0]["added_at"].get<std::string>().size(), 24U);
    EXPECT_EQ(listed[1]["file_name"], "体检报告.pdf");

    const json read = ok("get_attachment", {{"id", first}});
    EXPECT_EQ(read["data"], base64_of(bytes));
    EXPECT_EQ(read["file_name"], "血常规.jpg");
    // The total is the 3 bytes of "abc" plus the PDF's listed size, so the sample PDF may change
    // length without breaking this.
    EXPECT_EQ(ok("get_attachment_usage"), json({{"file_count", 2},
                                                {"total_bytes", 3 + listed[1]["size_bytes"].get<int64_t>()},
                                                {"deleted_file_count", 0},
                                                {"deleted_bytes", 0}}));
}

// Follows three files of equal size to different ends: one deleted by itself, one deleted with its
// record and one with the member.
TEST_F(AttachmentCommandTest, DeletingAFileTakesItOffItsRecordAndDeletingTheRecordOrMemberTakesItsFiles) {
    const std::string kept = attach("r1", "a.png", "image/png", sample_png(10, 10));
    const std::string dropped = attach("r1", "b.png", "image/png", sample_png(10, 10));
    const std::string other = attach("r2", "c.png", "image/png", sample_png(10, 10));
    ok("delete_attachment", {{"id", dropped}});
    EXPECT_EQ(record_attachments("r1"), json::array({kept}));
    EXPECT_EQ(error("get_attachment", {{"id", dropped}}), "数据格式有误: 找不到此附件");
    EXPECT_EQ(error("delete_attachment", {{"id", dropped}}), "数据格式有误: 找不到此附件");

    // The three pictures are made with the same arguments, so one size serves for each. The file
    // deleted directly has left the count, which is why two files remain below and not three.
    const int64_t each = static_cast<int64_t>(sample_png(10, 10).size());
    ok("delete_record", {{"id", "r1"}});
    EXPECT_EQ(error("get_attachment", {{"id", kept}}), "数据格式有误: 找不到此附件");
    // The deleted record's file waits in 最近删除 and still takes its space.
    EXPECT_EQ(ok("get_attachment_usage"), json({{"file_count", 2},
                                                {"total_bytes", 2 * each},
                                                {"deleted_file_count", 1},
                                                {"deleted_bytes", each}}));

    // r1 is already in 最近删除, so deleting the member adds just r2's file: deleted files go from 1
    // to 2 while the total stays at 2.
    ok("delete_member", {{"id", "m1"}});
    EXPECT_EQ(error("get_attachment", {{"id", other}}), "数据格式有误: 找不到此附件");
    EXPECT_EQ(ok("get_attachment_usage"), json({{"file_count", 2},
                                                {"total_bytes", 2 * each},
                                                {"deleted_file_count", 2},
                                                {"deleted_bytes", 2 * each}}));
    // The list is fetched once before the loop starts, so discarding items does not disturb the
    // walk over it.
    for (const json& item : ok("list_deleted_items")) {
        ok("discard_deleted_item", {{"id", item["id"]}});
    }
    EXPECT_EQ(ok("get_attachment_usage"),
              json({{"file_count", 0}, {"total_bytes", 0}, {"deleted_file_count", 0}, {"deleted_bytes", 0}}));
}

// A deleted record, or a deleted member's records, keep their files in
// 最近删除: putting the item back brings every file back whole, listed on its
// record as before.
TEST_F(AttachmentCommandTest, DeletedRecordsKeepTheirFilesAndPuttingThemBackBringsTheFilesBack) {
    const std::string photo = sample_png(12, 9);
    const std::string first = attach("r1", "化验单.png", "image/png", photo);
    const std::string second = attach("r1", "体检报告.pdf", "application/pdf", sample_pdf(2));
    const std::string other = attach("r2", "复查.png", "image/png", sample_png(5, 5));
    // Taken before anything is deleted. Each round must return to exactly these totals, including
    // zero deleted files.
    const json usage = ok("get_attachment_usage");
    struct Case {
        const char* name;
        const char* command;
        const char* id;
        std::vector<std::string> gone;
    };
    const std::vector<Case> cases = {
        {"a record", "delete_record", "r1", {first, second}},
        {"a member", "delete_member", "m1", {first, second, other}},
    };
    // The rounds share one set of data: the member's round needs the first round to have put r1
    // and its files back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delete command answers with the number of the item it made in 最近删除, and restoring
        // takes that number, not the record's or member's id.
        const json number = ok(c.command, {{"id", c.id}});
        for (const std::string& id : c.gone) {
            EXPECT_EQ(error("get_attachment", {{"id", id}}), "数据格式有误: 找不到此附件") << id;
        }
        ok("restore_deleted_item", {{"id", number}});
        EXPECT_EQ(ok("get_attachment", {{"id", first}})["data"], base64_of(photo));
        EXPECT_EQ(ok("get_attachment_preview", {{"id", second}})["page_count"], 2);
        EXPECT_EQ(record_attachments("r1"), json::array({first, second}));
        EXPECT_EQ(record_attachments("r2"), json::array({other}));
        EXPECT_EQ(ok("get_attachment_usage"), usage);
    }
    // Discarding the item frees its file's space and leaves the other record's files alone.
    const json number = ok("delete_record", {{"id", "r2"}});
    EXPECT_EQ(ok("get_attachment_usage")["deleted_file_count"], 1);
    ok("discard_deleted_item", {{"id", number}});
    // r2 held one of the three files, so two remain once its item is discarded.
    EXPECT_EQ(ok("get_attachment_usage")["file_count"], 2);
    EXPECT_EQ(ok("get_attachment_usage")["deleted_file_count"], 0);
    EXPECT_EQ(ok("list_deleted_items"), json::array());
}

TEST_F(AttachmentCommandTest, AFileOfTwentyFiveMegabytesIsTakenAndOneByteMoreIsRefusedClearly) {
    // The limit itself is accepted. The content is a run of 'x' under a PNG type, so this also
    // shows that adding a file does not require its bytes to be a real picture.
    const std::string largest(static_cast<std::size_t>(attachment_rules::kMaxFileBytes), 'x');
    const std::string id = attach("r1", "scan.png", "image/png", largest);
    EXPECT_EQ(ok("get_attachment_usage")["total_bytes"], attachment_rules::kMaxFileBytes);
    // One byte is added before encoding, so the limit is tested on the decoded size and not on the
    // length of the Base64 text.
    EXPECT_EQ(error("add_attachment", {{"recordId", "r1"},
                                       {"fileName", "scan2.png"},
                                       {"mimeType", "image/png"},
                                       {"data", base64_of(largest + "y")}}),
              "数据格式有误: 文件超过 25 MB，无法添加为附件");
    EXPECT_EQ(record_attachments("r1"), json::array({id}));
}

// The window hands its request over and the file is decoded inside the
// request's own buffer; kinfolio-cmd and the dispatcher's callers read it
// from texts they keep. Each way stores the same bytes and digest.
TEST_F(AttachmentCommandTest, AFileArrivingInEveryWayIsStoredByteForByteWithItsDigest) {
    // The length leaves one byte over after dividing by 3, so the encoding ends in a partly filled
    // group, where an error in decoding the tail would show.
    std::string bytes(3'000'001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Multiplying and shifting scatters the values so that a lost or moved block changes the
        // content. For i = 1 the shift gives 324027, whose low byte is 187.
        bytes[i] = static_cast<char>((i * 2654435761U) >> 13);
    }
    const json args = {{"recordId", "r1"},
                       {"fileName", "报告.pdf"},
                       {"mimeType", "application/pdf"},
                       {"data", base64_of(bytes)}};
    const std::string request = json({{"cmd", "add_attachment"}, {"args", args}}).dump();
    // A copy, because the first call below may overwrite the buffer it is given while the second
    // still needs the request intact.
    std::string handed_over = request;
    const std::vector<commands::Reply> replies = {
        commands::handle_request_taking_buffer(*state_, handed_over),
        commands::handle_request(*state_, request),
        *commands::dispatch(*state_, "add_attachment", args),
    };
    for (const commands::Reply& reply : replies) {
        ASSERT_TRUE(reply.ok) << reply.body;
        const json id = json::parse(reply.body);
        const json content = ok("get_attachment", {{"id", id}});
        EXPECT_EQ(content["size_bytes"], bytes.size());
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both multi-megabyte strings on
        // a mismatch.
        EXPECT_TRUE(bytes_of_base64(content["data"]) == bytes);
    }
    const json listed = ok("list_attachments", {{"recordId", "r1"}});
    // The same name and bytes sent three times make three attachments; equal content is not merged
    // into one.
    ASSERT_EQ(listed.size(), 3U);
    for (const json& info : listed) {
        EXPECT_EQ(info["sha256"], crypto::sha256_hex(bytes));
    }
    EXPECT_EQ(args["data"], base64_of(bytes));  // the caller's arguments are left as they were
}

TEST_F(AttachmentCommandTest, FilesThatCannotBeStoredAreRefusedAndChangeNothing) {
    // An empty text means the exact message is not fixed, and the refusal must merely mention
    // Base64.
    struct Case {
        const char* name;
        json args;
        std::string text;
    };
    // "AAAA" is valid Base64 for three zero bytes, so in the rows using it the fault lies in the
    // named argument. In "AA*A" the asterisk is outside the Base64 alphabet.
    const std::vector<Case> cases = {
        {"no such record",
         {{"recordId", "r9"}, {"fileName", "a.pdf"}, {"mimeType", "application/pdf"}, {"data", "AAAA"}},
         "数据格式有误: 找不到要添加附件的病历记录"},
        {"not base64",
         {{"recordId", "r1"}, {"fileName", "a.pdf"}, {"mimeType", "application/pdf"}, {"data", "AA*A"}},
         ""},
        {"no name",
         {{"recordId", "r1"}, {"fileName", ""}, {"mimeType", "application/pdf"}, {"data", "AAAA"}},
         "数据格式有误: 附件须有文件名"},
        {"no type",
         {{"recordId", "r1"}, {"fileName", "a.pdf"}, {"mimeType", ""}, {"data", "AAAA"}},
         "数据格式有误: 附件须有文件类型"},
    };
    for (const Case& c : cases) {
        const std::string text = error("add_attachment", c.args);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.name;
        } else {
            EXPECT_NE(text.find("Base64"), std::string::npos) << c.name << ": " << text;
        }
    }
    // Checked after the loop, so a file left behind by any of the refused requests would show
    // here.
    EXPECT_EQ(ok("get_attachment_usage")["file_count"], 0);
    EXPECT_EQ(record_attachments("r1"), json::array());
}

TEST_F(AttachmentCommandTest, AFileWhoseBytesDoNotMatchItsTypeIsStoredWithoutAPreview) {
    const std::string pdf = attach("r1", "报告.pdf", "application/pdf", sample_pdf(2));
    const std::string pdf_bytes = sample_pdf(1);
    const std::string fake = attach("r1", "照片.jpg", "image/jpeg", pdf_bytes);
    const std::string photo = attach("r1", "照片2.jpg", "image/jpeg", sample_jpeg(1200, 900));

    const json preview = ok("get_attachment_preview", {{"id", pdf}});
    EXPECT_EQ(preview["mime_type"], "image/png");
    EXPECT_EQ(preview["page_count"], 2);
    // The longer side is scaled to kPreviewEdge: the height for this upright page, the width for
    // the 1200 by 900 photo below. The decoded PNG is measured as well, so the reported height
    // must match the picture.
    EXPECT_EQ(preview["height"], kinfolio::commands::kPreviewEdge);
    EXPECT_EQ(decode_png(bytes_of_base64(preview["data"])).height, kinfolio::commands::kPreviewEdge);
    // A file that cannot be previewed gives a successful null reply, not an error, and its bytes
    // can still be read back unchanged.
    EXPECT_EQ(ok("get_attachment_preview", {{"id", fake}}), nullptr);
    EXPECT_EQ(ok("get_attachment_preview", {{"id", photo}})["width"], kinfolio::commands::kPreviewEdge);
    EXPECT_EQ(ok("get_attachment", {{"id", fake}})["data"], base64_of(pdf_bytes));

    // Pages count from 0, so page 1 is the second and last of this PDF. Page 2 fails as a missing
    // page, while -1 is refused earlier as a bad argument, with a different message.
    const json second = ok("get_attachment_page", {{"id", pdf}, {"page", 1}});
    EXPECT_EQ(second["height"], kinfolio::commands::kPageEdge);
    EXPECT_EQ(error("get_attachment_page", {{"id", pdf}, {"page", 2}}),
              "数据格式有误: 无法预览此文件（没有这一页）");
    EXPECT_EQ(error("get_attachment_page", {{"id", pdf}, {"page", -1}}),
              "命令 get_attachment_page 的参数 page 有误: 应为不小于 0 的整数");
}

// A render that hangs past its deadline or crashes is a file without a
// preview: the command answers so, and the core goes on answering.
TEST_F(AttachmentCommandTest, ARenderThatHangsOrCrashesAnswersNoPreviewAndTheNextCommandWorks) {
    const std::string bytes = sample_pdf(2);
    const std::string pdf = attach("r1", "报告.pdf", "application/pdf", bytes);
    const std::string pid_file = dir_.file("helper.pid");
    for (const char* mode : {"hang", "crash"}) {
        SCOPED_TRACE(mode);
        // The short deadline keeps the hanging round to a fraction of a second for each render.
        state_->preview_helper = {.program = KINFOLIO_PREVIEW_STAND_IN,
                                  .arguments = {mode, pid_file},
                                  .deadline = std::chrono::milliseconds(300)};
        EXPECT_EQ(ok("get_attachment_preview", {{"id", pdf}}), nullptr);
        // rfind with position 0 returns 0 only when the message starts with this text. The reason
        // after the bracket is left open, so both modes can share the check.
        EXPECT_EQ(error("get_attachment_page", {{"id", pdf}, {"page", 1}})
                      .rfind("数据格式有误: 无法预览此文件（", 0),
                  0U);
        EXPECT_EQ(ok("get_attachment", {{"id", pdf}})["data"], base64_of(bytes));
        EXPECT_EQ(record_attachments("r1"), json::array({pdf}));

        // Assigns a whole new value, so the 300 ms deadline is not carried over to the real
        // helper. The preview then succeeds for the same file, which shows that the earlier null
        // answer was not remembered.
        state_->preview_helper = {.program = KINFOLIO_PREVIEW_HELPER, .arguments = {}};
        EXPECT_EQ(ok("get_attachment_preview", {{"id", pdf}})["page_count"], 2);
    }
}

}  // namespace
}  // namespace kinfolio::testing
