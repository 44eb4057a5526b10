#include "commands/request_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/json_string.h"
#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

json library_reading(std::string_view text) {
    return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// Discarded values never compare equal, so a refusal on both sides is
// compared apart.
::testing::AssertionResult same_reading(const json& ours, const json& library) {
    if (ours.is_discarded() && library.is_discarded()) {
        return ::testing::AssertionSuccess();
    }
    if (!ours.is_discarded() && !library.is_discarded() && ours == library) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "ours: " << (ours.is_discarded() ? "refused" : ours.dump())
           << ", the library's: " << (library.is_discarded() ? "refused" : library.dump());
}

struct LiteralCase {
    std::string body;  // between the quotes
    bool accepted;
};

const std::vector<LiteralCase>& literal_cases() {
    static const std::vector<LiteralCase> cases = {
        {"", true},
        {"plain ascii text", true},
        {"张三的体检报告", true},
        {R"(\" \\ \/ \b \f \n \r \t)", true},
        {R"(\u0041\u00e9\u4E2D\u0000)", true},       // hex in either case, NUL included
        {R"(\uD83D\uDE00 and \ud83d\ude00)", true},  // a surrogate pair, both cases
        {"\x7F and \xF0\x9F\x98\x80", true},         // DEL and a raw four-byte sequence
        {"\\\\\\\"", true},                          // an escaped backslash, then an escaped quote
        {R"(\x41)", false},                          // not an escape JSON has
        {R"(\')", false},
        {R"(\u12)", false},  // too few hex digits
        {R"(\u12G4)", false},
        {R"(\uD83D)", false},  // a high half alone
        {R"(\uD83Dabc)", false},
        {R"(\uD83D\u0041)", false},  // followed by something else
        {R"(\uD83D\uD83D)", false},
        {R"(\uDE00)", false},  // a low half alone
        {"tab\there", false},  // raw control bytes
        {std::string("nul\0here", 8), false},
        {"line\nbreak", false},
        {"quote\"inside", false},
        {"\xC3(", false},             // ill-formed UTF-8
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"cut \xE4\xB8", false},      // truncated sequence
        {"\xE4\\n\xB8\xAD", false},   // an escape inside a sequence
        {"ends with \\", false},
    };
    return cases;
}

TEST(JsonStringTest, DecodesEveryLiteralAsTheJsonLibraryDoes) {
    for (const LiteralCase& c : literal_cases()) {
        const std::optional<std::string> ours = json_string::decode(c.body);
        const json library = library_reading("\"" + c.body + "\"");
        ASSERT_EQ(library.is_discarded(), !c.accepted) << c.body;  // the case means what it says
        ASSERT_EQ(ours.has_value(), c.accepted) << c.body;
        if (ours) {
            EXPECT_EQ(*ours, library.get<std::string>()) << c.body;
        }
    }
}

TEST(JsonStringTest, FindsTheQuoteThatClosesALiteral) {
    const std::pair<std::string_view, std::optional<std::size_t>> cases[] = {
        {R"("abc" tail")", 4},      {R"("a\"b")", 5},
        {R"("a\\" b")", 4},         {R"("a\\\"b")", 7},
        {R"("\\\\")", 5},           {R"("")", 1},
        {R"("open)", std::nullopt}, {R"("escaped at the end\")", std::nullopt},
    };
    for (const auto& [text, closing] : cases) {
        EXPECT_EQ(json_string::closing_quote(text, 0), closing) << text;
        // Decoding finds the same end in the same pass.
        const auto literal = json_string::decode_literal(text, 0);
        EXPECT_EQ(literal.has_value(), closing.has_value()) << text;
        if (literal && closing) {
            EXPECT_EQ(literal->closing, *closing) << text;
            EXPECT_EQ(literal->value, json::parse(text.substr(0, *closing + 1)).get<std::string>()) << text;
        }
    }
}

// A request with large and small string values, keys, escapes, a surrogate
// pair, raw Chinese, numbers, nesting and a string inside an array.
const std::string& sample_request() {
    static const std::string request =
        R"({"cmd": "restore_backup", "args": {"backup": "{\"members\": [\"张三\\n\", \"\uD83D\uDE00\"]}", )"
        R"("mode": "merge", "list": ["a\tb", "", 12.5e1, {"deep": "\u4e2d\u6587"}], "password": null}})";
    return request;
}

// The two ways in: a view of a text the caller keeps, and a buffer the
// caller hands over (the first large value decoded inside it).
struct Reader {
    const char* name;
    json (*read)(std::string_view text, std::size_t large);
};
const Reader kReaders[] = {
    {"a view", [](std::string_view text, std::size_t large) { return commands::read_request(text, large); }},
    {"a handed-over buffer",
     [](std::string_view text, std::size_t large) {
         std::string buffer(text);
         json read = commands::read_request_in_place(buffer, large);
         EXPECT_TRUE(buffer.empty());
         return read;
     }},
};

TEST(RequestReaderTest, ReadsAsTheJsonLibraryDoesWhicheverStringsItDecodesItself) {
    ASSERT_FALSE(library_reading(sample_request()).is_discarded());
    const std::string big(70'000, 'x');
    const std::vector<std::string> texts = {
        sample_request(),
        R"({"cmd": "x", "args": {"backup": ")" + big + R"(\"\u00e9"}})",
        R"({"args": [")" + big + R"(", ")" + big + R"(y", "small"], "cmd": ")" + big + R"(z"})",
        R"({")" + big + R"(": "a key as large as the value", "v": ")" + big + R"("})",
        R"({"cmd": "x", ")" + big + R"(\"\u00e9\n": 1, "v": ")" + big +
            R"(\t"})",                                                 // a key the first large one
        std::string("\xEF\xBB\xBF") + R"({"cmd": ")" + big + R"("})",  // a byte-order mark first
        R"(")" + big + R"(")",                                         // a string alone
        // The library ends its input at a NUL outside a literal: whatever
        // follows is never read, a refused literal included.
        R"({"cmd": ")" + big + "\"}" + std::string(1, '\0') + R"("\q )" + big + "\x01\"",
        R"({"cmd": "x"})" + std::string(1, '\0') + R"("not read)" + big + R"(")",
    };
    for (const Reader& reader : kReaders) {
        for (const std::string& text : texts) {
            for (const std::size_t large : {std::size_t{1}, std::size_t{8}, commands::kLargeStringBytes}) {
                const json ours = reader.read(text, large);
                EXPECT_FALSE(ours.is_discarded()) << reader.name << ": " << text.substr(0, 80);
                EXPECT_TRUE(same_reading(ours, library_reading(text)))
                    << reader.name << ": " << text.substr(0, 80) << " from " << large;
            }
        }
    }
}

// A buffer handed over becomes the first large value itself: no second
// buffer of its size is made for it. Later large values get their own.
TEST(RequestReaderTest, AHandedOverBufferBecomesTheFirstLargeValue) {
    const std::string big(70'000, 'b');
    std::string buffer = R"({"cmd": "restore_backup", "args": {"backup": ")" + big +
                         R"(\n\u00e9", "next": ")" + big + R"("}})";
    const char* const storage = buffer.data();
    const json read = commands::read_request_in_place(buffer, commands::kLargeStringBytes);
    ASSERT_FALSE(read.is_discarded());
    const auto& backup = read["args"]["backup"].get_ref<const std::string&>();
    EXPECT_EQ(backup, big + "\n\u00e9");
    EXPECT_EQ(backup.data(), storage);
    EXPECT_EQ(read["args"]["next"], big);
    EXPECT_NE(read["args"]["next"].get_ref<const std::string&>().data(), storage);
    EXPECT_TRUE(buffer.empty());
}

TEST(RequestReaderTest, RefusesExactlyWhatTheJsonLibraryRefuses) {
    const std::string& request = sample_request();
    for (const Reader& reader : kReaders) {
        for (const std::size_t large : {std::size_t{1}, std::size_t{6}}) {
            // Cut off anywhere (mid-escape, mid-surrogate, mid-sequence included).
            for (std::size_t size = 0; size < request.size(); ++size) {
                const std::string_view prefix(request.data(), size);
                ASSERT_TRUE(same_reading(reader.read(prefix, large), library_reading(prefix)))
                    << reader.name << ": cut at " << size << " from " << large;
            }
            // One byte changed anywhere.
            for (std::size_t at = 0; at < request.size(); ++at) {
                for (const char byte : {'"', '\\', ':', '}', ',', 'u', '\0', '\x01', '\xFF'}) {
                    std::string changed = request;
                    changed[at] = byte;
                    ASSERT_TRUE(same_reading(reader.read(changed, large), library_reading(changed)))
                        << reader.name << ": " << changed << " from " << large;
                }
            }
        }
        // Each refused literal of the table, as a large value of a request.
        const std::string padding(100, 'p');
        for (const LiteralCase& c : literal_cases()) {
            const std::string text = R"({"cmd": "x", "args": {"backup": ")" + padding + c.body + R"("}})";
            const json ours = reader.read(text, padding.size());
            EXPECT_EQ(ours.is_discarded(), !c.accepted) << reader.name << ": " << c.body;
            EXPECT_TRUE(same_reading(ours, library_reading(text))) << reader.name << ": " << c.body;
        }
    }
}

// The request paths: a text the caller keeps (kinfolio-cmd's line), and a
// buffer it hands over (the window's queue), which is left empty.
struct RequestPath {
    const char* name;
    commands::Reply (*handle)(AppState& state, const std::string& request);
};
const RequestPath kRequestPaths[] = {
    {"the kept text",
     [](AppState& state, const std::string& request) { return commands::handle_request(state, request); }},
    {"the handed-over buffer",
     [](AppState& state, const std::string& request) {
         std::string buffer = request;
         commands::Reply reply = commands::handle_request_taking_buffer(state, buffer);
         EXPECT_TRUE(buffer.empty());
         return reply;
     }},
};

// A backup of more than the reader's threshold, its rows carrying escapes,
// a surrogate pair, raw and escaped Chinese, restored from the request text.
TEST_F(CommandTest, ALargeBackupInTheRequestTextRestoresItsTextsExactly) {
    set_up_password();
    const std::string content = "第一行\n\"引号\" \\ 😀 \t 中文";
    json records = json::array();
    for (int index = 0; index < 400; ++index) {
        json record = record_json("r" + std::to_string(index), "m1", "checkup", "2024-01-01");
        record["content"] = content + std::string(200, 'x');
        records.push_back(record);
    }
    const json document = {{"format_version", 3},
                           {"members", {member_json("m1", "张三", true, "2024-01-01T00:00:00.000Z")}},
                           {"vital_signs", json::array()},
                           {"medical_records", records}};
    // Escaped as the page's JSON.stringify would not: every non-ASCII
    // character as \u, the emoji as a surrogate pair.
    const std::string backup_literal = json(document.dump()).dump(-1, ' ', /*ensure_ascii=*/true);
    ASSERT_GT(backup_literal.size(), commands::kLargeStringBytes);
    ASSERT_NE(backup_literal.find(R"(\ud83d\ude00)"), std::string::npos);
    const std::string request =
        R"({"cmd": "restore_backup", "args": {"mode": "merge", "backup": )" + backup_literal + "}}";

    for (const RequestPath& path : kRequestPaths) {
        ok("wipe_all_data");
        set_up_password();
        const commands::Reply reply = path.handle(*state_, request);
        ASSERT_TRUE(reply.ok) << path.name << ": " << reply.body;
        EXPECT_EQ(json::parse(reply.body)["medical_records"]["added"], 400) << path.name;
        const json stored = ok("get_records", {{"memberId", "m1"}, {"recordType", ""}});
        ASSERT_EQ(stored.size(), 400U) << path.name;
        for (const json& record : stored) {
            EXPECT_EQ(record["content"], content + std::string(200, 'x')) << path.name;
        }
        EXPECT_EQ(ok("get_all_members")[0]["name"], "张三") << path.name;
    }
}

TEST_F(CommandTest, ALargeArgumentThatIsNotJsonIsRefusedAsEveryMalformedRequestIs) {
    set_up_password();
    const std::string not_an_object = R"(请求格式有误: 应为 JSON 对象 {"cmd": 命令名, "args": {...}})";
    const std::string large(commands::kLargeStringBytes, 'a');
    const std::string start = R"({"cmd": "preview_backup", "args": {"backup": ")";
    const std::string cases[] = {
        start + large + R"(\q"}})",          // an escape JSON has not
        start + large + R"(\uDE00"}})",      // a lone low surrogate
        start + large + R"(\uD83D"}})",      // a lone high one
        start + large + "\xC3(" + R"("}})",  // ill-formed UTF-8
        start + large + "\x01" + R"("}})",   // a raw control byte
        start + large,                       // cut off inside the string
        start + large + R"(\")",             // cut off after an escaped quote
        start + large + R"("})",             // cut off after it
        start + large + R"(" "}})",          // two strings in a row
    };
    for (const RequestPath& path : kRequestPaths) {
        for (const std::string& request : cases) {
            const commands::Reply reply = path.handle(*state_, request);
            EXPECT_FALSE(reply.ok) << path.name << ": " << request.substr(start.size() + large.size());
            EXPECT_EQ(reply.body, not_an_object)
                << path.name << ": " << request.substr(start.size() + large.size());
        }
        // The same request well formed reaches the command.
        const commands::Reply taken = path.handle(*state_, start + large + R"("}})");
        EXPECT_FALSE(taken.ok) << path.name;
        EXPECT_NE(taken.body, not_an_object) << path.name;
    }
}

}  // namespace
}  // namespace kinfolio::testing
