/*
 * Checks that attached files survive export and restore: their bytes, their descriptions and the
 * id list kept in the owning record or lab panel. SetUp stores one member, two records and two
 * files on the first record, and the tests then export, change the app and restore through the
 * command interface. Results are judged by reading the files back or by comparing a new export
 * with the old one as text. The later tests cover the preview's counts, backups with a wrong file
 * row and documents that have no attachments array.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/document.h"
#include "commands/command_fixture.h"
#include "preview/sample_files.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// A family whose check-up carries a PDF report and a photo, exported plain
// and encrypted.
class AttachmentBackupTest : public CommandTest {
protected:
    // The order matters: the member has to exist before its records and the records before their
    // files. r2 starts without files, so a test can tell a file added there later from those in
    // the backup.
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "张伟", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("r1", "m1", "checkup", "2024-05-06")}});
        ok("create_record", {{"record", record_json("r2", "m1", "checkup", "2024-06-07")}});
        pdf_ = sample_pdf(2);
        photo_ = sample_jpeg(640, 480);
        pdf_id_ = attach("r1", "体检报告.pdf", "application/pdf", pdf_);
        photo_id_ = attach("r1", "化验单.jpg", "image/jpeg", photo_);
    }

    // Sends the bytes as Base64 and returns the id the app gave the file, which the tests need to
    // find it again.
    std::string attach(const std::string& record, const std::string& name, const std::string& type,
                       const std::string& bytes) {
        return ok("add_attachment",
                  {{"recordId", record}, {"fileName", name}, {"mimeType", type}, {"data", base64_of(bytes)}})
            .get<std::string>();
    }

    std::string exported() { return ok("export_data").get<std::string>(); }

    json restore(const json& args) { return ok("restore_backup", args); }

    // Every file's description and bytes, by id.
    std::map<std::string, std::pair<json, std::string>> files() {
        // Keyed by id, so two results compare equal whatever order the files were listed in. It
        // asks by record only, so a lab panel's files are not in it.
        std::map<std::string, std::pair<json, std::string>> all;
        // r3 exists only in the test that adds it to an older backup. In the other tests its list
        // has to come back empty.
        for (const std::string record : {"r1", "r2", "r3"}) {
            for (const json& info : ok("list_attachments", {{"recordId", record}})) {
                const json content = ok("get_attachment", {{"id", info["id"]}});
                all[info["id"]] = {info, bytes_of_base64(content["data"])};
            }
        }
        return all;
    }

    // The id list is stored as JSON text inside the row and needs a parse of its own. A record
    // that is not found gives null, which differs from the empty array of a record without files.
    json list_of(const std::string& record) {
        for (const json& row : ok("get_records", {{"memberId", "m1"}, {"recordType", ""}})) {
            if (row["id"] == record) {
                return json::parse(row["attachments"].get<std::string>());
            }
        }
        return nullptr;
    }

    std::string pdf_;
    std::string photo_;
    std::string pdf_id_;
    std::string photo_id_;
};

TEST_F(AttachmentBackupTest, PlainAndEncryptedBackupsBringEveryFileBackByteForByteIntoAnEmptyApp) {
    const auto before = files();
    ASSERT_EQ(before.size(), 2U);
    const std::string plain = exported();
    const json document = json::parse(plain);
    ASSERT_EQ(document["attachments"].size(), 2U);
    EXPECT_EQ(document["format_version"], 5);
    const std::string encrypted =
        ok("export_encrypted_backup", {{"password", "家里的备份"}}).get<std::string>();
    // 64 Base64 characters stand for the photo's first 48 bytes. Finding them would mean that the
    // file went into the encrypted backup readable.
    EXPECT_EQ(encrypted.find(base64_of(photo_).substr(0, 64)), std::string::npos);

    struct Case {
        const char* name;
        json args;
    };
    // masterPassword is the one set after the wipe, while password opens the encrypted backup. The
    // two are different secrets.
    const std::vector<Case> cases = {
        {"plain", {{"backup", plain}, {"mode", "replace"}, {"masterPassword", "new"}}},
        {"encrypted",
         {{"backup", encrypted}, {"mode", "replace"}, {"password", "家里的备份"}, {"masterPassword", "new"}}},
    };
    for (const Case& c : cases) {
        // The wipe takes the master password along with the data, so a new one is set before the
        // restore. The usage count then shows that the app really is empty, since leftover files
        // would make the comparison below pass without a restore.
        ok("wipe_all_data");
        set_up_password("new");
        EXPECT_EQ(ok("get_attachment_usage")["file_count"], 0) << c.name;
        restore(c.args);
        EXPECT_EQ(files(), before) << c.name;
        // The order counts here: the PDF was attached first and has to stay first.
        EXPECT_EQ(list_of("r1"), json::array({pdf_id_, photo_id_})) << c.name;
        // Comparing the whole text works only as long as an export holds nothing tied to the
        // moment it is made. It also covers ids, time stamps and the order of rows.
        EXPECT_EQ(exported(), plain) << c.name;
        EXPECT_EQ(ok("get_attachment_preview", {{"id", pdf_id_}})["page_count"], 2) << c.name;
    }
}

TEST_F(AttachmentBackupTest, ReplaceLeavesExactlyTheBackupsFilesAndMergeAddsThemToThoseHere) {
    const std::string backup = exported();
    // Here, after the backup: one file deleted, one added to another record.
    ok("delete_attachment", {{"id", photo_id_}});
    // The app now holds the PDF and this file, the backup the PDF and the photo. A merge therefore
    // has to end with three files: one shared, one brought back and one kept.
    const std::string later = attach("r2", "复查.png", "image/png", sample_png(40, 30));

    restore({{"backup", backup}, {"mode", "merge"}});
    // Not const, because operator[] below needs a map it can change. It would add a blank entry
    // for a missing id, so the size is checked first.
    auto merged = files();
    EXPECT_EQ(merged.size(), 3U);
    EXPECT_EQ(merged[photo_id_].second, photo_);  // deleted here: a merge brings it back
    EXPECT_TRUE(merged.contains(later));
    EXPECT_EQ(list_of("r1"), json::array({pdf_id_, photo_id_}));
    EXPECT_EQ(list_of("r2"), json::array({later}));
    // Merging the same backup again changes nothing.
    const std::string once = exported();
    restore({{"backup", backup}, {"mode", "merge"}});
    EXPECT_EQ(exported(), once);

    // Replace drops the file added after the backup and empties r2's id list with it. The export
    // is then the backup again, character for character.
    restore({{"backup", backup}, {"mode", "replace"}, {"masterPassword", "secret"}});
    const auto replaced = files();
    EXPECT_EQ(replaced.size(), 2U);
    EXPECT_FALSE(replaced.contains(later));
    EXPECT_EQ(list_of("r2"), json::array());
    EXPECT_EQ(exported(), backup);
}

TEST_F(AttachmentBackupTest, AMergedNewerRecordKeepsTheFilesStoredWithItHere) {
    // The same record is edited twice: stamped 2025-01-01 before the export and 2024-06-01 after
    // it. The backup's row is the newer one and wins the merge, although its list does not know
    // the file added here later.
    json record = record_json("r1", "m1", "checkup", "2024-05-06");
    record["title"] = "改过的标题";
    record["updated_at"] = "2025-01-01T00:00:00.000Z";
    // The list is sent as it is stored now, as text, so the edit changes the title and the stamp
    // but not which files belong to the record.
    record["attachments"] = list_of("r1").dump();
    ok("update_record", {{"record", record}});
    const std::string backup = exported();

    ok("delete_attachment", {{"id", pdf_id_}});
    const std::string later = attach("r1", "新照片.png", "image/png", sample_png(20, 20));
    record["updated_at"] = "2024-06-01T00:00:00.000Z";  // older than the backup's
    record["attachments"] = list_of("r1").dump();
    ok("update_record", {{"record", record}});

    restore({{"backup", backup}, {"mode", "merge"}});
    EXPECT_EQ(files().size(), 3U);
    const json list = list_of("r1");
    // The backup lists the PDF and the photo, the row here the photo and the new file. The result
    // joins both lists to three ids with the photo once. Taking the winning row's list alone would
    // give two and leave the new file without a place in its record.
    ASSERT_EQ(list.size(), 3U);
    // Looks for each id without fixing the order in which the two lists are joined.
    for (const std::string& id : {pdf_id_, photo_id_, later}) {
        EXPECT_NE(std::find(list.begin(), list.end(), id), list.end()) << id;
    }
}

// A lab panel's files travel with it as a record's do: into an empty app from
// a plain and an encrypted backup, back by a merge after being deleted here,
// and a replace leaves exactly the backup's; the preview counts the panel
// with its member.
TEST_F(AttachmentBackupTest, ALabPanelsFilesComeBackWithItByEveryWayOfRestoring) {
    ok("create_lab_panel", {{"panel", lab_panel_json("p1", "m1", "2024-05-06")}});
    const std::string scan = sample_png(30, 40);
    const std::string panel_file = ok("add_attachment", {{"labPanelId", "p1"},
                                                         {"fileName", "血脂.png"},
                                                         {"mimeType", "image/png"},
                                                         {"data", base64_of(scan)}})
                                       .get<std::string>();
    // Does for the panel what list_of does for a record: the ids come from JSON text in the row,
    // and null means that the panel was not found.
    const auto panel_list = [&]() -> json {
        for (const json& panel : ok("get_lab_panels", {{"memberId", "m1"}})) {
            if (panel["id"] == "p1") {
                return json::parse(panel["attachments"].get<std::string>());
            }
        }
        return nullptr;
    };
    const auto panel_files = [&]() {
        std::map<std::string, std::string> all;
        for (const json& info : ok("list_attachments", {{"labPanelId", "p1"}})) {
            EXPECT_EQ(info["owner_kind"], "lab_panel");
            all[info["id"]] = bytes_of_base64(ok("get_attachment", {{"id", info["id"]}})["data"]);
        }
        return all;
    };
    const std::map<std::string, std::string> expected = {{panel_file, scan}};
    const std::string plain = exported();
    const std::string encrypted =
        ok("export_encrypted_backup", {{"password", "家里的备份"}}).get<std::string>();

    const json preview = ok("preview_backup", {{"backup", plain}});
    EXPECT_EQ(preview["lab_panel_count"], 1);
    EXPECT_EQ(preview["members"][0]["lab_panel_count"], 1);

    struct Case {
        const char* name;
        bool wipe_first;
        json args;
    };
    // The cases build on each other. The second leaves a restored app whose master password is
    // "new", and the third deletes the file from that app instead of wiping it.
    const std::vector<Case> cases = {
        {"plain into an empty app",
         true,
         {{"backup", plain}, {"mode", "replace"}, {"masterPassword", "new"}}},
        {"encrypted into an empty app",
         true,
         {{"backup", encrypted}, {"mode", "replace"}, {"password", "家里的备份"}, {"masterPassword", "new"}}},
        {"merged after the file was deleted here", false, {{"backup", plain}, {"mode", "merge"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wipe_first) {
            ok("wipe_all_data");
            set_up_password("new");
        } else {
            ok("delete_attachment", {{"id", panel_file}});
            // Shows that the delete took the id out of the panel's list, so the merge has
            // something to put back.
            ASSERT_EQ(panel_list(), json::array());
        }
        restore(c.args);
        EXPECT_EQ(panel_files(), expected);
        EXPECT_EQ(panel_list(), json::array({panel_file}));
        // The whole export is compared, so the record's two files must have come back as well as
        // the panel's one.
        EXPECT_EQ(exported(), plain);
    }

    // A file added to the panel after the backup: a replace removes it.
    const std::string later = ok("add_attachment", {{"labPanelId", "p1"},
                                                    {"fileName", "复查.png"},
                                                    {"mimeType", "image/png"},
                                                    {"data", base64_of(sample_png(8, 8))}})
                                  .get<std::string>();
    ASSERT_EQ(panel_list(), json::array({panel_file, later}));
    // The password is still "new" from the second case, since the merge after it did not set
    // another.
    restore({{"backup", plain}, {"mode", "replace"}, {"masterPassword", "new"}});
    EXPECT_EQ(panel_files(), expected);
    EXPECT_EQ(panel_list(), json::array({panel_file}));
}

// The preview counts the files, each with the member of its record or lab panel.
TEST_F(AttachmentBackupTest, ThePreviewCountsEachFileWithTheMemberOfItsRecordOrPanel) {
    ok("create_member", {{"member", member_json("m2", "李娜", false, "2024-01-02T00:00:00.000Z")}});
    ok("create_lab_panel", {{"panel", lab_panel_json("p1", "m1", "2024-05-06")}});
    ok("create_lab_panel", {{"panel", lab_panel_json("p2", "m2", "2024-05-07")}});
    // p2 is listed twice and gets two files of the same name and bytes. They must count as two, so
    // equal content may not be folded together: 2 from SetUp, 1 on p1 and 2 on p2 make 5.
    for (const auto& [key, owner] : std::vector<std::pair<std::string, std::string>>{
             {"labPanelId", "p1"}, {"labPanelId", "p2"}, {"labPanelId", "p2"}}) {
        ok("add_attachment", {{key, owner},
                              {"fileName", "a.png"},
                              {"mimeType", "image/png"},
                              {"data", base64_of(sample_png(3, 3))}});
    }
    const json preview = ok("preview_backup", {{"backup", exported()}});
    EXPECT_EQ(preview["attachment_count"], 5);
    std::map<std::string, int64_t> per_member;
    for (const json& member : preview["members"]) {
        per_member[member["id"]] = member["attachment_count"];
    }
    // m1: the two files of record r1 and the one of panel p1; m2: the two of panel p2.
    EXPECT_EQ(per_member, (std::map<std::string, int64_t>{{"m1", 3}, {"m2", 2}}));
}

TEST_F(AttachmentBackupTest, ABackupWithAWrongFileRowIsRefusedSayingWhereAndChangesNothing) {
    // The unchanged document from which each wrong one is made. Comparing exports at the end shows
    // whether a refused restore left something behind.
    const json good = json::parse(exported());
    const std::string before = exported();
    // Works on a copy, so a case carries just its own mistake. The change goes to index 1, which
    // the messages call row 2 because they count from one.
    auto edit = [&](auto change) {
        json document = good;
        change(document["attachments"][1]);
        return document;
    };
    struct Case {
        const char* name;
        json document;
        std::string text;
    };
    const std::string prefix = "备份文件有误: attachments 第 2 条: ";
    // An empty text marks the case whose message is compared only in part. In the first case both
    // length and hash are wrong and the length is reported, so it is checked before the hash.
    const std::vector<Case> cases = {
        {"bytes changed", edit([](json& row) { row["data"] = base64_of("other bytes!"); }),
         prefix + "附件的字节数与“size_bytes”不符"},
        {"same size, other bytes", edit([&](json& row) {
             std::string bytes = bytes_of_base64(row["data"]);
             // Flips one bit in the middle of the file. The length still agrees, so only the hash
             // can show the change.
             bytes[bytes.size() / 2] ^= 1;
             row["data"] = base64_of(bytes);
         }),
         prefix + "附件内容与“sha256”不符"},
        {"not base64", edit([](json& row) { row["data"] = "***"; }), ""},
        {"no data", edit([](json& row) { row.erase("data"); }), prefix + "缺少字段“data”"},
        {"size as text", edit([](json& row) { row["size_bytes"] = "12"; }),
         prefix + "字段“size_bytes”须为非负整数"},
        {"record not in the backup", edit([](json& row) { row["owner_id"] = "r9"; }),
         prefix + "所属病历“r9”不在备份的 medical_records 中"},
        {"another kind of owner", edit([](json& row) { row["owner_kind"] = "member"; }),
         prefix + "字段“owner_kind”须为“record”或“lab_panel”"},
        {"lab panel not in the backup", edit([](json& row) { row["owner_kind"] = "lab_panel"; }),
         prefix + "所属化验单“r1”不在备份的 lab_panels 中"},
        {"id twice", edit([&](json& row) { row["id"] = good["attachments"][0]["id"]; }),
         prefix + "id“" + good["attachments"][0]["id"].get<std::string>() + "”与第 1 条重复"},
        {"not an object", edit([](json& row) { row = 7; }), prefix + "须为对象"},
    };
    // The restores run as merges into the app that still holds the original files. Nothing is
    // reset between cases, so the comparison after the loop covers all of them.
    for (const Case& c : cases) {
        const std::string text = error("restore_backup", {{"backup", c.document.dump(2)}, {"mode", "merge"}});
        if (c.text.empty()) {
            EXPECT_NE(text.find(prefix + "字段“data”不是有效的 Base64"), std::string::npos)
                << c.name << ": " << text;
        } else {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    EXPECT_EQ(exported(), before);
}

TEST_F(AttachmentBackupTest, ABackupFromBeforeFilesRestoresWithNone) {
    // Makes an older document by removing the attachments array and lowering the version. Its
    // absence has to read as no files, not as a mistake.
    json document = json::parse(exported());
    document.erase("attachments");
    document["format_version"] = 3;
    json record = record_json("r3", "m1", "checkup", "2023-01-01");
    document["medical_records"].push_back(record);
    // The app still holds both files at this point, so a replace has to remove them even though
    // the backup says nothing about files.
    restore({{"backup", document.dump(2)}, {"mode", "replace"}, {"masterPassword", "secret"}});
    EXPECT_EQ(files().size(), 0U);
    // The removed files may not linger as deleted ones either: both pairs of numbers have to be
    // zero.
    EXPECT_EQ(ok("get_attachment_usage"),
              json({{"file_count", 0}, {"total_bytes", 0}, {"deleted_file_count", 0}, {"deleted_bytes", 0}}));
    // The record itself stays, with an empty list. Ids left in it would point to files that are
    // gone.
    EXPECT_EQ(list_of("r1"), json::array());
}

}  // namespace
}  // namespace kinfolio::testing
