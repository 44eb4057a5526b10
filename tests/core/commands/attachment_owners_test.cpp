// Files kept with either kind of owner, a medical record or a lab panel: the
// same behaviour is checked for both, each case naming its owner's key,
// commands and list.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "preview/sample_files.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

struct OwnerCase {
    const char* name;
    const char* key;             // how add_attachment and list_attachments name the owner
    const char* kind;            // the files' owner_kind
    const char* delete_command;  // deletes the owner into 最近删除
    const char* list_command;    // lists the member's owners
};

const OwnerCase kOwners[] = {
    {"record", "recordId", "record", "delete_record", "get_records"},
    {"lab_panel", "labPanelId", "lab_panel", "delete_lab_panel", "get_lab_panels"},
};

class AttachmentOwnerTest : public CommandTest, public ::testing::WithParamInterface<OwnerCase> {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "王芳", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("a", "m1", "checkup", "2024-05-06")}});
        ok("create_record", {{"record", record_json("b", "m1", "checkup", "2024-06-07")}});
        // The panels have the records' ids, so a file can only find its
        // owner through its owner's kind.
        ok("create_lab_panel", {{"panel", lab_panel_json("a", "m1", "2024-05-06")}});
        ok("create_lab_panel", {{"panel", lab_panel_json("b", "m1", "2024-06-07")}});
    }

    std::string attach(const std::string& owner, const std::string& name, const std::string& bytes) {
        return ok("add_attachment", {{GetParam().key, owner},
                                     {"fileName", name},
                                     {"mimeType", "image/png"},
                                     {"data", base64_of(bytes)}})
            .get<std::string>();
    }

    json owners() {
        json args = {{"memberId", "m1"}};
        if (std::string(GetParam().list_command) == "get_records") {
            args["recordType"] = "";
        }
        return ok(GetParam().list_command, args);
    }

    // The owner's `attachments` list, or null when the owner is not stored.
    json list_of(const std::string& id) {
        for (const json& owner : owners()) {
            if (owner["id"] == id) {
                return json::parse(owner["attachments"].get<std::string>());
            }
        }
        return nullptr;
    }

    json listed(const std::string& id) { return ok("list_attachments", {{GetParam().key, id}}); }

    // The lists of every record and panel of the member.
    json every_list() {
        json lists = json::array();
        for (const json& record : ok("get_records", {{"memberId", "m1"}, {"recordType", ""}})) {
            lists.push_back(record["attachments"]);
        }
        for (const json& panel : ok("get_lab_panels", {{"memberId", "m1"}})) {
            lists.push_back(panel["attachments"]);
        }
        return lists;
    }
};

TEST_P(AttachmentOwnerTest, FilesAreListedWithTheirOwnerOnlyAndDeletingOneTakesItOffTheList) {
    const std::string first = attach("a", "血脂.png", sample_png(12, 9));
    const std::string second = attach("a", "血脂2.png", sample_png(9, 12));
    const std::string other = attach("b", "复查.png", sample_png(5, 5));
    EXPECT_EQ(list_of("a"), json::array({first, second}));
    EXPECT_EQ(list_of("b"), json::array({other}));

    const json files = listed("a");
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0]["id"], first);
    EXPECT_EQ(files[0]["owner_kind"], GetParam().kind);
    EXPECT_EQ(files[0]["owner_id"], "a");
    EXPECT_EQ(files[1]["id"], second);
    // Only the owners of this kind list files: the other kind's "a" and "b" have none.
    int lists_with_files = 0;
    for (const json& list : every_list()) {
        lists_with_files += list.get<std::string>() == "[]" ? 0 : 1;
    }
    EXPECT_EQ(lists_with_files, 2);

    ok("delete_attachment", {{"id", first}});
    EXPECT_EQ(list_of("a"), json::array({second}));
    EXPECT_EQ(listed("a").size(), 1U);
    EXPECT_EQ(error("get_attachment", {{"id", first}}), "数据格式有误: 找不到此附件");
    EXPECT_EQ(ok("get_attachment_preview", {{"id", second}})["width"], 9);
}

// Deleting the owner or its member keeps its files in 最近删除 (still counted
// in the space used); putting the item back returns them whole, listed as before.
TEST_P(AttachmentOwnerTest, DeletedOwnersKeepTheirFilesAndPuttingThemBackReturnsThem) {
    const std::string photo = sample_png(12, 9);
    const std::string first = attach("a", "化验单.png", photo);
    const std::string second = attach("a", "化验单2.png", sample_png(7, 7));
    const std::string other = attach("b", "复查.png", sample_png(5, 5));
    const std::map<std::string, int64_t> sizes = {{first, static_cast<int64_t>(photo.size())},
                                                  {second, static_cast<int64_t>(sample_png(7, 7).size())},
                                                  {other, static_cast<int64_t>(sample_png(5, 5).size())}};
    const json usage = ok("get_attachment_usage");
    ASSERT_EQ(usage, json({{"file_count", 3},
                           {"total_bytes", sizes.at(first) + sizes.at(second) + sizes.at(other)},
                           {"deleted_file_count", 0},
                           {"deleted_bytes", 0}}));
    struct Case {
        const char* name;
        std::string command;
        const char* id;
        std::vector<std::string> gone;
    };
    const std::vector<Case> cases = {
        {"the owner", GetParam().delete_command, "a", {first, second}},
        {"its member", "delete_member", "m1", {first, second, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json number = ok(c.command, {{"id", c.id}});
        for (const std::string& id : c.gone) {
            EXPECT_EQ(error("get_attachment", {{"id", id}}), "数据格式有误: 找不到此附件") << id;
        }
        int64_t gone_bytes = 0;
        for (const std::string& id : c.gone) {
            gone_bytes += sizes.at(id);
        }
        json during = usage;
        during["deleted_file_count"] = c.gone.size();
        during["deleted_bytes"] = gone_bytes;
        EXPECT_EQ(ok("get_attachment_usage"), during);
        // 最近删除 says which item holds them.
        const json items = ok("list_deleted_items");
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0]["id"], number);
        EXPECT_EQ(items[0]["attachment_count"], c.gone.size());
        EXPECT_EQ(items[0]["attachment_bytes"], gone_bytes);

        ok("restore_deleted_item", {{"id", number}});
        EXPECT_EQ(ok("get_attachment", {{"id", first}})["data"], base64_of(photo));
        EXPECT_EQ(list_of("a"), json::array({first, second}));
        EXPECT_EQ(list_of("b"), json::array({other}));
        EXPECT_EQ(ok("get_attachment_usage"), usage);
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, AttachmentOwnerTest, ::testing::ValuesIn(kOwners),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

class LabPanelAttachmentTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "王芳", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("r1", "m1", "checkup", "2024-05-06")}});
        ok("create_lab_panel", {{"panel", lab_panel_json("p1", "m1", "2024-05-06")}});
    }

    json panel_list() {
        const json panels = ok("get_lab_panels", {{"memberId", "m1"}});
        return json::parse(panels.at(0)["attachments"].get<std::string>());
    }
};

// The page names the owner by exactly one key; anything else is refused in
// Chinese and stores nothing.
TEST_F(LabPanelAttachmentTest, TheOwnerIsNamedByExactlyOneKeyOfAStoredOwner) {
    const json file = {
        {"fileName", "a.png"}, {"mimeType", "image/png"}, {"data", base64_of(sample_png(3, 3))}};
    const std::string one_of = "数据格式有误: 须指定附件所属的病历记录或化验单（二者选一）";
    struct Case {
        const char* name;
        json owner;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"both", {{"recordId", "r1"}, {"labPanelId", "p1"}}, one_of},
        {"neither", json::object(), one_of},
        {"no such panel", {{"labPanelId", "p9"}}, "数据格式有误: 找不到要添加附件的化验单"},
        {"a record's id as a panel", {{"labPanelId", "r1"}}, "数据格式有误: 找不到要添加附件的化验单"},
        {"a panel's id as a record", {{"recordId", "p1"}}, "数据格式有误: 找不到要添加附件的病历记录"},
    };
    for (const Case& c : cases) {
        json args = file;
        args.update(c.owner);
        EXPECT_EQ(error("add_attachment", args), c.text) << c.name;
        if (c.text == one_of) {
            EXPECT_EQ(error("list_attachments", c.owner), c.text) << c.name;
        }
    }
    EXPECT_EQ(ok("get_attachment_usage")["file_count"], 0);
    EXPECT_EQ(panel_list(), json::array());
}

// A panel's list is the store's: a new panel starts with none whatever it is
// given, and an edit of the panel (from a page that read it before a file
// was added) keeps the files.
TEST_F(LabPanelAttachmentTest, APanelsListChangesOnlyWithItsFiles) {
    json made = lab_panel_json("p2", "m1", "2024-07-01");
    made["attachments"] = R"(["not-a-file"])";
    ok("create_lab_panel", {{"panel", made}});
    for (const json& panel : ok("get_lab_panels", {{"memberId", "m1"}})) {
        EXPECT_EQ(panel["attachments"], "[]") << panel["id"];
    }

    const std::string id = ok("add_attachment", {{"labPanelId", "p1"},
                                                 {"fileName", "血脂.pdf"},
                                                 {"mimeType", "application/pdf"},
                                                 {"data", base64_of(sample_pdf(1))}})
                               .get<std::string>();
    json edited = lab_panel_json("p1", "m1", "2024-05-06");
    edited["title"] = "血脂四项（复查）";
    edited["updated_at"] = "2024-05-07T10:00:00.000Z";
    ok("update_lab_panel", {{"panel", edited}});  // carries no list
    edited["attachments"] = "[]";
    ok("update_lab_panel", {{"panel", edited}});  // carries the list read before the file
    const json panels = ok("get_lab_panels", {{"memberId", "m1"}});
    for (const json& panel : panels) {
        if (panel["id"] == "p1") {
            EXPECT_EQ(panel["title"], "血脂四项（复查）");
            EXPECT_EQ(json::parse(panel["attachments"].get<std::string>()), json::array({id}));
        }
    }
    EXPECT_EQ(ok("get_attachment_preview", {{"id", id}})["page_count"], 1);
}

}  // namespace
}  // namespace kinfolio::testing
