/*
 * Feeds hand-built texts straight to read_backup_document, with no database or command layer, and
 * checks the result it returns: either a document with its rows or an error whose display() is the
 * wording shown to the user. The first two tests cover the size boundary and what the reader
 * tolerates in a well-formed backup. The last runs a table of unusable inputs through one loop and
 * compares the messages. The tests share no state, so each can run alone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/document.h"

namespace kinfolio {
namespace {

TEST(BackupReaderTest, ATextOverTheSizeLimitIsRefusedUnread) {
    // Valid JSON would follow; the size alone decides.
    std::string text = R"({"members": [], "vital_signs": [], "medical_records": [])";
    // Pads with spaces, which JSON allows before the closing brace, up to exactly kBackupSizeLimit
    // bytes; the brace then makes it one byte over.
    text.append(kBackupSizeLimit + 1 - text.size() - 1, ' ');
    text += '}';
    ASSERT_EQ(text.size(), kBackupSizeLimit + 1);
    const auto refused = read_backup_document(text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display(), "备份文件有误: 文件过大（512 MiB），备份最大为 512 MiB");

    // Dropping the brace and overwriting the last space with a new one gives the same object at
    // exactly the limit, so the limit itself is still accepted.
    text.pop_back();
    text.back() = '}';
    EXPECT_TRUE(read_backup_document(text).has_value());
}

TEST(BackupReaderTest, OtherTopLevelKeysAreIgnoredAndRowsKeepTheirOrder) {
    const auto document = read_backup_document(R"({
      "exported_at": {"by": ["someone", {"deep": [1, 2, 3]}]},
      "format_version": 2,
      "members": [
        {"id": "m2", "name": "B", "gender": "male", "birth_date": "", "relationship": "self",
         "is_default": false, "created_at": "t"},
        {"id": "m1", "name": "A", "gender": "male", "birth_date": "", "relationship": "self",
         "is_default": true, "created_at": "t", "unknown": [{"x": 1}]}
      ],
      "medical_records": [],
      "vital_signs": [],
      "note": "ignored"
    })");
    ASSERT_TRUE(document.has_value()) << document.error().display();
    EXPECT_EQ(document->format_version, 2);
    ASSERT_EQ(document->rows.members.size(), 2u);
    // m2 comes before m1 in the text, so sorting by id would fail here.
    EXPECT_EQ(document->rows.members[0].id, "m2");
    EXPECT_EQ(document->rows.members[1].name, "A");
}

// A file that is not a backup, or a backup cut short, is first said in plain
// words; where the text stopped being JSON follows as the detail. Valid JSON
// of another shape keeps saying what is wrong with its shape.
TEST(BackupReaderTest, WrongFilesAreSaidInPlainWordsWithTheDetailAfter) {
    const std::string backup =
        "{\n  \"format_version\": 3,\n  \"medical_records\": [],\n  \"members\": [\n    {\n"
        "      \"id\": \"m1\",\n      \"name\": \"王小明\"";
    // The closing quote and the last two of the three UTF-8 bytes of 明 go, leaving a lone lead
    // byte at the end.
    const std::string cut_in_a_character = backup.substr(0, backup.size() - 3);  // inside 明
    // EF BF BD is U+FFFD, which a UTF-8 decoder puts in place of bytes it cannot decode, here the
    // 0x89 that opens a PNG.
    const std::string page_png = "\xEF\xBF\xBDPNG\r\n\x1A\n\xEF\xBF\xBD\xEF\xBF\xBD";
    const std::string page_jpeg =
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" + std::string("\0\x10JFIF\0", 8);
    // The explicit length keeps the zero bytes; a string built from the bare literal would end at
    // the first one.
    const std::string raw_jpeg = "\xFF\xD8\xFF\xE0" + std::string("\0\x10JFIF\0", 8);
    // The recognisable "ftyp" starts at the fifth byte, after a four-byte length.
    const std::string heic = std::string("\0\0\0\x18", 4) + "ftypheic" + std::string("\0\0\0\0", 4);
    const std::string sqlite = std::string("SQLite format 3\0", 16) + "\x10\0";
    const std::string first_place = "不是有效的 JSON（第 1 行第 1 列）";

    struct Case {
        const char* name;
        std::string text;
        std::string display;  // the whole text shown; a trailing "…" means "starts with"
    };
    const std::vector<Case> cases = {
        {"cut off between values", backup.substr(0, backup.size() - 20),
         "备份文件有误: 文件不完整，可能未复制完。不是有效的 JSON（第 …"},
        {"cut off inside a text", backup.substr(0, backup.size() - 4),
         "备份文件有误: 文件不完整，可能未复制完。不是有效的 JSON（第 …"},
        {"cut off inside a character", cut_in_a_character,
         "备份文件有误: 文件不完整，可能未复制完。不是有效的 JSON（第 …"},
        {"cut off after a byte order mark", "\xEF\xBB\xBF{\"members\": [",
         "备份文件有误: 文件不完整，可能未复制完。不是有效的 JSON（第 …"},
        {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n",
         "备份文件有误: 所选文件是 PDF 文档，不是 Mendora 的备份。文件格式：PDF；" + first_place},
        {"png bytes", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR",
         "备份文件有误: 所选文件是图片，不是 Mendora 的备份。文件格式：PNG；" + first_place},
        {"png as the page reads it", page_png,
         "备份文件有误: 所选文件是图片，不是 Mendora 的备份。文件格式：PNG；" + first_place},
        {"jpeg bytes", raw_jpeg,
         "备份文件有误: 所选文件是图片，不是 Mendora 的备份。文件格式：JPEG；" + first_place},
        {"jpeg as the page reads it", page_jpeg,
         "备份文件有误: 所选文件是图片，不是 Mendora 的备份。文件格式：JPEG；" + first_place},
        {"heic", heic, "备份文件有误: 所选文件是图片，不是 Mendora 的备份。文件格式：HEIC；…"},
        {"zip", "PK\x03\x04\x14\0\x06\0",
         "备份文件有误: 所选文件是压缩包或 Office 文档，不是 Mendora 的备份。文件格式：ZIP；" + first_place},
        {"a safety copy", sqlite,
         "备份文件有误: 所选文件是数据库文件（例如安全副本），不是 Mendora "
         "的备份：安全副本请在“安全副本”中恢复。"
         "文件格式：SQLite；" +
             first_place},
        {"plain text", "  体检报告 2024年3月8日",
         "备份文件有误: 所选文件不是 Mendora 的备份。不是有效的 JSON（第 1 行第 3 列）"},
        {"empty", "", "备份文件有误: 文件是空的"},
        {"blank", " \n\t", "备份文件有误: 文件是空的"},
        {"broken in the middle", "{\n  \"members\": [\n    }\n  \"vital_signs\": []\n}",
         "备份文件有误: 不是有效的 JSON（第 3 行第 5 列）"},
        {"an array", "[]", "备份文件有误: 备份须为 JSON 对象（以 { 开头），这不是本应用的备份"},
        {"a number", "12", "备份文件有误: 备份须为 JSON 对象（以 { 开头），这不是本应用的备份"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = read_backup_document(c.text);
        // error() is read next, so an accepted text must end the test here; later cases then do
        // not run.
        ASSERT_FALSE(refused.has_value());
        const std::string shown = refused.error().display();
        if (c.display.ends_with("…")) {
            // "…" takes several bytes in UTF-8, so its own size is subtracted instead of 1.
            const std::string start = c.display.substr(0, c.display.size() - std::string("…").size());
            EXPECT_TRUE(shown.starts_with(start)) << shown;
        } else {
            EXPECT_EQ(shown, c.display);
        }
    }
}

}  // namespace
}  // namespace kinfolio
