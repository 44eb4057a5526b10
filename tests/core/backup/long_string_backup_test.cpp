// Backups whose strings are long (a file's Base64, a long record): the reader
// takes such strings from the text itself instead of through the JSON
// library, and must accept, refuse and place faults exactly as before.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Bytes of every value, `size` of them.
std::string bytes_of_size(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7919 + i / 251) % 256);
    }
    return bytes;
}

class LongStringBackupTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "张伟", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("r1", "m1", "checkup", "2024-05-06")}});
    }

    void delete_files() {
        for (const json& info : ok("list_attachments", {{"recordId", "r1"}})) {
            ok("delete_attachment", {{"id", info["id"]}});
        }
    }

    // The exported document with one file of `bytes` in record r1 (stored
    // only while it is exported).
    json document_with(const std::string& bytes) {
        delete_files();
        ok("add_attachment", {{"recordId", "r1"},
                              {"fileName", "扫描件.pdf"},
                              {"mimeType", "application/pdf"},
                              {"data", base64_of(bytes)}});
        json document = json::parse(ok("export_data").get<std::string>());
        delete_files();
        return document;
    }

    json replace_with(const std::string& text) {
        return ok("restore_backup", {{"backup", text}, {"mode", "replace"}, {"masterPassword", "secret"}});
    }

    std::vector<std::string> stored_bytes() {
        std::vector<std::string> all;
        for (const json& info : ok("list_attachments", {{"recordId", "r1"}})) {
            all.push_back(bytes_of_base64(ok("get_attachment", {{"id", info["id"]}})["data"]));
        }
        return all;
    }
};

// Around the length from which a string is taken from the text (64 KiB of
// Base64: 49,152 bytes), and far past it, with the Base64 as written and
// with every "/" escaped as "\/", which JSON allows.
TEST_F(LongStringBackupTest, FilesOfEveryLengthRestoreByteForByteWithOrWithoutEscapes) {
    struct Case {
        std::size_t size;
        bool escaped;
    };
    const std::vector<Case> cases = {{49'149, false},  {49'152, false}, {49'155, false},
                                     {300'001, false}, {49'152, true},  {300'001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.escaped ? " escaped" : ""));
        const std::string bytes = bytes_of_size(c.size);
        std::string text = document_with(bytes).dump(2);
        if (c.escaped) {
            std::string escaped;
            for (const char byte : text) {
                escaped += byte == '/' ? std::string("\\/") : std::string(1, byte);
            }
            text = std::move(escaped);
        }
        replace_with(text);
        const std::vector<std::string> stored = stored_bytes();
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored[0].size(), bytes.size());
        EXPECT_TRUE(stored[0] == bytes);  // (not printed: hundreds of kilobytes)
    }
}

TEST_F(LongStringBackupTest, ALongFileThatIsWrongIsRefusedSayingWhereAndChangesNothing) {
    const std::string bytes = bytes_of_size(200'000);
    const std::string good = document_with(bytes).dump(2);
    ok("add_attachment", {{"recordId", "r1"},
                          {"fileName", "留下的.pdf"},
                          {"mimeType", "application/pdf"},
                          {"data", base64_of("kept")}});
    const std::string data = base64_of(bytes);
    const std::size_t at = good.find(data);
    ASSERT_NE(at, std::string::npos);
    auto changed = [&](std::size_t offset, const std::string& with) {
        std::string text = good;
        text.replace(at + offset, with.size(), with);
        return text;
    };
    std::string flipped =
        base64_of(std::string(1, static_cast<char>(bytes[150'000] ^ 1)) + bytes.substr(150'001, 2));
    const std::string prefix = "备份文件有误: attachments 第 1 条: ";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"same size, other bytes", changed(200'000, flipped), prefix + "附件内容与“sha256”不符"},
        {"a stray symbol", changed(123'457, "*"),
         prefix + "字段“data”不是有效的 Base64: 位置 123457 的字符 (字节值 42) 不是 Base64 字符"},
        {"a control byte", changed(70'001, "\x01"),
         prefix + "字段“data”不是有效的 Base64: 位置 70001 的字符 (字节值 1) 不是 Base64 字符"},
        {"cut short", good.substr(0, at + 100'000) + good.substr(at + 100'004),
         prefix + "附件的字节数与“size_bytes”不符"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            error("restore_backup", {{"backup", c.text}, {"mode", "replace"}, {"masterPassword", "secret"}}),
            c.error)
            << c.name;
    }
    EXPECT_EQ(stored_bytes(), std::vector<std::string>{"kept"});
}

// Long strings elsewhere than in a file: read as the JSON library reads them
// (escapes decoded), refused where it refuses them, and a fault after one
// placed at its own line and column.
TEST_F(LongStringBackupTest, LongStringsOutsideFilesReadAndFailAsTheParserWould) {
    json document = document_with("small");
    std::string content;
    while (content.size() < 100'000) {
        content += "血常规正常，\"复查\"\n\t\\ 中文 😀 ";
    }
    document["medical_records"][0]["content"] = content;
    // Alone (no stretch of the text is free of quotes: the parser reads it
    // all), then beside notes without quotes (both taken from the text).
    auto stored_content = [&] {
        const json records = ok("get_records", {{"memberId", "m1"}, {"recordType", ""}});
        return records.size() == 1 ? records[0]["content"] : json();
    };
    replace_with(document.dump(2));
    EXPECT_EQ(stored_content(), content);
    document["medical_records"][0]["content"] = "";
    replace_with(document.dump(2));
    document["medical_records"][0]["content"] = content;
    document["zz_notes"] = std::string(70'000, 'n');
    const std::string text = document.dump(2);
    replace_with(text);
    EXPECT_EQ(stored_content(), content);

    auto refused = [&](const std::string& backup) {
        return error("restore_backup",
                     {{"backup", backup}, {"mode", "replace"}, {"masterPassword", "secret"}});
    };
    const std::size_t notes = text.find(std::string(70'000, 'n'));
    ASSERT_NE(notes, std::string::npos);
    std::string bad_escape = text;
    bad_escape.replace(notes + 60'000, 2, "\\x");
    EXPECT_EQ(refused(bad_escape).rfind("备份文件有误: 不是有效的 JSON（", 0), 0U) << refused(bad_escape);
    std::string raw_newline = text;
    raw_newline[notes + 65'000] = '\n';
    EXPECT_EQ(refused(raw_newline).rfind("备份文件有误: 不是有效的 JSON（", 0), 0U) << refused(raw_newline);

    // A bracket where a comma or brace belongs, right after the long notes
    // (and the long record before them): the fault is placed on the notes'
    // own line, at the bracket.
    std::string misplaced = text;
    const std::size_t closing = notes + 70'000;
    ASSERT_EQ(misplaced.substr(closing, 2), "\"\n");
    misplaced.insert(closing + 1, "]");
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(notes), '\n') + 1;
    const std::size_t line_start = text.rfind('\n', notes) + 1;
    const std::size_t column = closing + 1 - line_start + 1;  // the line is ASCII
    EXPECT_EQ(refused(misplaced), "备份文件有误: 不是有效的 JSON（第 " + std::to_string(line) + " 行第 " +
                                      std::to_string(column) + " 列）");
}

}  // namespace
}  // namespace kinfolio::testing
