/*
 * Searches a family's records, lab panels, medication plans and attached files through
 * Database::search, and checks that the index behind it keeps step with the rows. SearchTest
 * reopens the fixture's file with the catalogue's test names and adds two members; its builders
 * make rows whose wording the expected hits depend on. Tests change rows through the stores,
 * deletion and put-back, bulk writes, a wipe or an upgrade, then search for words of the old and
 * the new text. After many of these changes expect_index_whole compares the index with the source
 * tables in the file. Raw connections are used where a test needs a state or a view that Database
 * does not offer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "db/schema.h"
#include "labs/test_search_words.h"

namespace kinfolio::testing {
namespace {

class SearchTest : public DatabaseTest {
protected:
    // The base class opens the file first; open_as_the_app then replaces that database, because
    // panels are to be indexed with the catalogue's names from the first write on.
    void SetUp() override {
        DatabaseTest::SetUp();
        open_as_the_app();
        FamilyMember mother = make_member("m1", "2024-01-01T08:00:00.000Z", true);
        mother.name = "妈妈";
        FamilyMember son = make_member("m2", "2024-01-01T08:00:00.000Z");
        son.name = "小明";
        ASSERT_TRUE(db().create_member(mother).has_value());
        ASSERT_TRUE(db().create_member(son).has_value());
    }

    // Opens the file again as the app does, with the catalogue's test names.
    void open_as_the_app() {
        // Closes the current database before the same file is opened again.
        database_.reset();
        auto opened = Database::open(path_, Database::Access::ReadWrite, labs::test_search_words());
        ASSERT_TRUE(opened.has_value()) << opened.error().describe();
        database_ = std::move(*opened);
    }

    // tc and alt are catalogue ids, which have to be found by the names behind them, while 我的项目 is
    // a name stored as written. The title contains 血脂, which also occurs in the text of checkup
    // and in the reason of plan, so one query can reach all three.
    static LabPanel lipids(std::string id, std::string member_id, std::string date) {
        return {.id = std::move(id),
                .member_id = std::move(member_id),
                .date = std::move(date),
                .title = "血脂四项",
                .hospital = "协和医院",
                .record_id = "",
                .results = {{"tc", "5.8", "mmol/L", "3.1-5.2", "high"},
                            {"alt", "45", "U/L", "9-50", ""},
                            {"我的项目", "阴性", "", "阴性", ""}},
                .created_at = "2024-03-08T10:00:00.000Z",
                .updated_at = "2024-03-08T10:00:00.000Z"};
    }

    // The start date, 2024-03-09, is the plan's date among the hits and puts it ahead of the
    // record and the panel. The unit mg occurs in the dose and nowhere else in the rows of
    // store_one_of_each, which lets a test show that doses are not searched.
    static Medication plan(std::string id, std::string member_id) {
        Medication medication;
        medication.id = std::move(id);
        medication.member_id = std::move(member_id);
        medication.name = "阿托伐他汀钙片";
        medication.dose = "20 mg";
        medication.times = {"20:00"};
        medication.start_date = "2024-03-09";
        medication.reason = "高血脂";
        medication.prescriber = "李主任";
        medication.notes = "睡前服用";
        medication.created_at = "2024-03-09T10:00:00.000Z";
        medication.updated_at = "2024-03-09T10:00:00.000Z";
        return medication;
    }

    // The size is 4 because the contents passed with it, "%PDF" and "jpeg", are four bytes long;
    // keep the two in step.
    static Attachment scan(std::string id, std::string record_id, std::string file_name) {
        return {.id = std::move(id),
                .owner_kind = "record",
                .owner_id = std::move(record_id),
                .file_name = std::move(file_name),
                .mime_type = "application/pdf",
                .size_bytes = 4,
                .sha256 = std::string(64, 'a'),
                .added_at = "2024-03-08T11:00:00.000Z"};
    }

    // One row of every source: a record (r1, its file a1), a panel (p1) and
    // a plan (d1), all of m1.
    void store_one_of_each() {
        // The record comes first because the file added next names r1 as its owner and takes its
        // member and date from it.
        ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
        ASSERT_TRUE(db().add_attachment(scan("a1", "r1", "体检报告扫描件.pdf"), "%PDF").has_value());
        ASSERT_TRUE(db().create_lab_panel(lipids("p1", "m1", "2024-03-07")).has_value());
        ASSERT_TRUE(db().create_medication(plan("d1", "m1")).has_value());
    }

    // Whether FTS5 finds its index equal to the entries it indexes.
    void expect_index_whole() {
        RawConnection raw(path_);
        // Inserting this word into the column named after the table is an FTS5 command: it adds no
        // row, but has the index check itself and makes the statement fail if it finds damage.
        raw.exec("INSERT INTO search_text (search_text) VALUES ('integrity-check')");
        // There is one entry for each source row. After store_one_of_each both sides are 1 + 1 + 1
        // + 1 = 4; an entry left behind by a deletion, or a row written without one, makes them
        // differ.
        EXPECT_EQ(
            raw.integer("SELECT COUNT(*) FROM search_entries"),
            raw.integer("SELECT (SELECT COUNT(*) FROM medical_records) + (SELECT COUNT(*) FROM lab_panels) + "
                        "(SELECT COUNT(*) FROM medications) + (SELECT COUNT(*) FROM attachments)"));
    }

    // The expected hits rest on this wording. 高 and 血压 both occur but never together as 高血压, and
    // 血脂 is in the content alone, so replacing the content takes the record out of a search for
    // 血脂. Check the cases before changing a word.
    MedicalRecord checkup(std::string id, std::string member_id, std::string date) {
        MedicalRecord record = make_record(std::move(id), std::move(member_id), "checkup", std::move(date));
        record.title = "年度体检";
        record.hospital = "市第一人民医院";
        record.doctor = "王医生";
        record.content = "血压 135/85，血脂偏高，LDL-C 3.9 mmol/L，建议复查。";
        return record;
    }

    // The ids of the hits, in their order; a failed search fails the test.
    std::vector<std::string> ids(const std::string& query, const std::string& member_id = "") {
        // EXPECT is used rather than ASSERT because a fatal assertion can only stand in a function
        // that returns void. After a failure the list is empty and the test goes on. An empty
        // member_id searches the whole family.
        auto hits = db().search(query, member_id);
        EXPECT_TRUE(hits.has_value()) << query << ": " << (hits ? "" : hits.error().display());
        std::vector<std::string> out;
        for (const SearchHit& hit : hits.value_or(std::vector<SearchHit>())) {
            out.push_back(hit.id);
        }
        return out;
    }
};

using Ids = std::vector<std::string>;

// Each hit as "kind id -> opens opens_id member_id".
Ids described(Database& db, const std::string& query, const std::string& member_id = "") {
    // Takes the database as a parameter, unlike ids, so that a test can also search one it opened
    // itself, such as the read-only one.
    Ids out;
    const auto hits = db.search(query, member_id);
    EXPECT_TRUE(hits.has_value()) << query;
    for (const SearchHit& hit : hits.value_or(std::vector<SearchHit>())) {
        out.push_back(hit.kind + " " + hit.id + " -> " + hit.opens + " " + hit.opens_id + " " +
                      hit.member_id);
    }
    return out;
}

TEST_F(SearchTest, FindsRecordsByEachTextInEitherWidthAndByShortChineseWords) {
    // r2 is dated after r1, so a query that matches both must give r2 first; 医生 is the one case
    // below that does.
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    MedicalRecord other = make_record("r2", "m1", "outpatient", "2024-05-01");
    other.title = "感冒";
    other.hospital = "社区诊所";
    other.doctor = "李医生";
    other.content = "咽痛，开药：布洛芬";
    ASSERT_TRUE(db().create_record(other).has_value());

    struct Case {
        const char* query;
        Ids found;
    };
    // 体检 is in r1 and 布洛芬 in r2, so the two terms together find nothing: they must meet in one
    // record. An empty query and one of punctuation alone hold no term, and the answer is an empty
    // list rather than an error.
    const Case cases[] = {
        {"体检", {"r1"}},                               // title, two characters
        {"血脂", {"r1"}},                               // content, two characters
        {"血", {"r1"}},                                 // one character
        {"查", {"r1"}},                                 // one character, the last of its run
        {"咽", {"r2"}},                                 // one character, the first of its run
        {"血脂偏高", {"r1"}},                           // a longer run
        {"人民医院", {"r1"}},                           // hospital
        {"王医生", {"r1"}},                             // doctor
        {"医生", {"r2", "r1"}},                         // both doctors, the latest first
        {"脂血", {}},                                   // the characters, not in this order
        {"高血压", {}},                                 // 高 and 血压 are there, not together
        {"LDL", {"r1"}},        {"ＬＤＬ", {"r1"}},     // full-width
        {"ldl-c", {"r1"}},      {"ld", {"r1"}},         // a word being typed
        {"３.９", {"r1"}},      {"体检 血脂", {"r1"}},  // every term must match
        {"体检　布洛芬", {}},                           // ideographic space between terms
        {"布洛芬", {"r2"}},     {"", {}},
        {"，。", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(c.query), c.found) << c.query;
    }
}

// The reverse of the full-width queries above. Text and query have to be brought to the same width
// and case, or one of the two directions would miss.
TEST_F(SearchTest, TextStoredInFullWidthIsFoundByHalfWidthInput) {
    MedicalRecord record = make_record("r1", "m1", "checkup", "2024-03-08");
    record.content = "ＬＤＬ－Ｃ　３．９";
    ASSERT_TRUE(db().create_record(record).has_value());
    EXPECT_EQ(ids("ldl"), Ids{"r1"});
    EXPECT_EQ(ids("3.9"), Ids{"r1"});
}

// The query comes straight from what a user types, while quotes, brackets, stars, colons and words
// such as NOT or NEAR have a meaning in FTS5's own query language. Passed on as they are, several
// of these would be syntax errors.
TEST_F(SearchTest, QueriesThatLookLikeFtsSyntaxAreSearchedAsText) {
    MedicalRecord record = make_record("r1", "m1", "checkup", "2024-03-08");
    // The comma ends one run of characters and starts the next, so 偏高血 and 血压 stay apart although
    // the characters of 高血压 follow one another.
    record.content = "NOT AND OR NEAR 偏高血，血压";
    ASSERT_TRUE(db().create_record(record).has_value());
    for (const char* query : {"\"", "\"血压", "*", "(", ")", "a OR", "NOT", "NEAR(", "words:x", "{pairs}",
                              "^x", "- x", "x'y", "AND AND", "\"\"\""}) {
        // Only success is asked for here; some of these queries have a match and others do not.
        const auto hits = db().search(query, "");
        EXPECT_TRUE(hits.has_value()) << query << ": " << (hits ? "" : hits.error().display());
    }
    EXPECT_EQ(ids("NOT"), Ids{"r1"});
    // The text has OR before NEAR, so this also shows that terms match in any order and in either
    // case.
    EXPECT_EQ(ids("near or"), Ids{"r1"});
    // Pairs of two runs are not neighbours: 高血 and 血压 apart do not make 高血压.
    EXPECT_EQ(ids("血压"), Ids{"r1"});
    EXPECT_EQ(ids("高血压"), Ids{});
}

TEST_F(SearchTest, HitsAreScopedToTheMemberAndDescribeTheRecord) {
    // The two records have the same text and differ in id, owner and date, so only the member
    // filter can tell them apart.
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    ASSERT_TRUE(db().create_record(checkup("r2", "m2", "2025-01-20")).has_value());

    EXPECT_EQ(ids("血脂"), (Ids{"r2", "r1"}));  // the whole family, the latest first
    EXPECT_EQ(ids("血脂", "m1"), Ids{"r1"});
    EXPECT_EQ(ids("血脂", "m2"), Ids{"r2"});
    // An unknown member is no error; it just has no hits.
    EXPECT_EQ(ids("血脂", "nobody"), Ids{});

    const auto hits = db().search("血脂", "m1");
    ASSERT_TRUE(hits.has_value());
    ASSERT_EQ(hits->size(), 1u);
    const SearchHit& hit = hits->front();
    EXPECT_EQ(hit.kind, "record");
    EXPECT_EQ(hit.member_id, "m1");
    EXPECT_EQ(hit.member_name, "妈妈");
    EXPECT_EQ(hit.title, "年度体检");
    EXPECT_EQ(hit.date, "2024-03-08");
    // The content is short enough to be shown whole, without an ellipsis.
    EXPECT_EQ(hit.snippet, "血压 135/85，血脂偏高，LDL-C 3.9 mmol/L，建议复查。");
    // A match in the hospital is shown from the hospital.
    EXPECT_EQ(db().search("人民", "m1").value().front().snippet, "市第一人民医院");
}

TEST_F(SearchTest, AnswersAtMostTheLatestFiftyHits) {
    for (int day = 1; day <= 60; ++day) {
        // Gives each of the 60 records its own date: day 30 is 2024-03-30, day 31 is 2024-04-01
        // and day 60 is 2024-04-30. The leading zero matters because dates are text, where
        // 2024-03-9 would sort after 2024-03-10.
        const std::string date = "2024-" + std::string(day <= 30 ? "03-" : "04-") +
                                 (((day - 1) % 30 + 1) < 10 ? "0" : "") + std::to_string((day - 1) % 30 + 1);
        ASSERT_TRUE(db().create_record(checkup("r" + std::to_string(day), "m1", date)).has_value());
    }
    const Ids found = ids("血脂");
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front(), "r60");
    // Fifty hits counted down from r60 end at r11, since 60 - 50 + 1 = 11; r10 to r1 are cut off.
    EXPECT_EQ(found.back(), "r11");
}

// A file kept with a lab panel has the panel's member and date and opens
// the panel; deleted with the panel, it is not found.
TEST_F(SearchTest, AFileOfALabPanelOpensThePanel) {
    store_one_of_each();
    Attachment photo = scan("a9", "p1", "化验单照片.jpg");
    // scan sets the owner kind to "record"; without this change p1 would be taken for the id of a
    // record.
    photo.owner_kind = "lab_panel";
    photo.mime_type = "image/jpeg";
    ASSERT_TRUE(db().add_attachment(photo, "jpeg").has_value());
    EXPECT_EQ(described(db(), "照片"), Ids{"attachment a9 -> lab_panel p1 m1"});
    EXPECT_EQ(described(db(), "照片", "m1"), Ids{"attachment a9 -> lab_panel p1 m1"});
    EXPECT_EQ(described(db(), "照片", "m2"), Ids{});
    const auto hit = db().search("照片", "");
    ASSERT_TRUE(hit.has_value());
    ASSERT_EQ(hit->size(), 1u);
    // The panel's date, not the day the file was added, which scan sets to 2024-03-08.
    EXPECT_EQ(hit->front().date, "2024-03-07");
    expect_index_whole();

    ASSERT_TRUE(db().delete_lab_panel("p1").has_value());
    EXPECT_EQ(described(db(), "照片"), Ids{});
    // The file's row has to go along with the panel. If it stayed behind without an entry, the
    // counts would no longer agree.
    expect_index_whole();
}

// The four rows are stored once and then only searched, so the cases do not affect one another.
// Each expected text names both the hit and what it opens, which differ for a file: a1 is found,
// r1 is opened.
TEST_F(SearchTest, FindsEverySourceByItsTextsAndSaysWhatEachHitOpens) {
    store_one_of_each();
    struct Case {
        const char* query;
        Ids found;
    };
    // For 血脂 the dates 03-09, 03-08 and 03-07 give plan, record, panel; the file is absent because
    // its name lacks the word. For 体检 the record and its file share a date, and the record is
    // expected first.
    const Case cases[] = {
        // A panel by its title and hospital, and each result's test by its
        // catalogue name, abbreviation or other name, in either width.
        {"血脂四项", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"协和", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"总胆固醇", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"TC", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"ｔｃ", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"ALT", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"谷丙", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"丙氨酸氨基转移酶", {"lab_panel p1 -> lab_panel p1 m1"}},
        {"我的项目", {"lab_panel p1 -> lab_panel p1 m1"}},  // the family's own test, as written
        {"甘油三酯", {}},                                   // a test the panel does not hold
        // A plan by its name, reason, prescriber and notes; not by its dose.
        {"阿托伐他汀", {"medication d1 -> medication d1 m1"}},
        {"李主任", {"medication d1 -> medication d1 m1"}},
        {"睡前", {"medication d1 -> medication d1 m1"}},
        {"mg", {}},
        // A file by its name: it opens the record that holds it.
        {"扫描件", {"attachment a1 -> record r1 m1"}},
        {"pdf", {"attachment a1 -> record r1 m1"}},
        // Several sources at once, the latest date first (a file has its record's date).
        {"血脂",
         {"medication d1 -> medication d1 m1", "record r1 -> record r1 m1",
          "lab_panel p1 -> lab_panel p1 m1"}},
        {"体检", {"record r1 -> record r1 m1", "attachment a1 -> record r1 m1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(described(db(), c.query), c.found) << c.query;
    }
    // The four rows belong to m1, so the same word finds nothing for m2.
    EXPECT_EQ(described(db(), "血脂", "m2"), Ids{});

    const auto panel = db().search("ＴＣ", "m1");
    ASSERT_TRUE(panel.has_value());
    ASSERT_EQ(panel->size(), 1u);
    EXPECT_EQ(panel->front().title, "血脂四项");
    EXPECT_EQ(panel->front().date, "2024-03-07");
    EXPECT_EQ(panel->front().member_name, "妈妈");
    // The line of the test that matched.
    EXPECT_EQ(panel->front().snippet, "总胆固醇 TC（胆固醇、血清总胆固醇、CHOL、T-CHO、TCH）");
    // The line is cut in front of the match: 丙, the first character of 丙氨酸氨基转移酶, is left out and
    // an ellipsis stands in its place.
    EXPECT_EQ(db().search("谷丙", "m1").value().front().snippet,
              "…氨酸氨基转移酶 ALT（谷丙转氨酶、丙氨酸转氨酶、GPT、SGPT）");
    const auto file = db().search("扫描", "");
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->size(), 1u);
    EXPECT_EQ(file->front().title, "体检报告扫描件.pdf");
    EXPECT_EQ(file->front().date, "2024-03-08");
    expect_index_whole();
}

// After an edit, a word of the old text must find nothing and a word of the new text must find the
// row. Checking just the new word would not notice old terms left in the index.
TEST_F(SearchTest, TheIndexFollowsEveryChangeOfEverySource) {
    store_one_of_each();

    MedicalRecord edited = checkup("r1", "m1", "2024-03-08");
    edited.content = "骨密度偏低";
    ASSERT_TRUE(db().update_record(edited).has_value());
    EXPECT_EQ(ids("偏高"), Ids{});
    EXPECT_EQ(ids("骨密度", "m1"), Ids{"r1"});

    LabPanel panel = lipids("p1", "m1", "2024-03-07");
    // The new list replaces the three results, so the names behind tc must go and those behind glu
    // must come in, though the panel's own texts stay the same.
    panel.results = {{"glu", "7.1", "mmol/L", "3.9-6.1", "high"}};
    ASSERT_TRUE(db().update_lab_panel(panel).has_value());
    EXPECT_EQ(ids("总胆固醇"), Ids{});
    EXPECT_EQ(ids("空腹血糖"), Ids{"p1"});

    Medication renamed = plan("d1", "m1");
    renamed.name = "二甲双胍";
    ASSERT_TRUE(db().update_medication(renamed).has_value());
    EXPECT_EQ(ids("阿托伐他汀"), Ids{});
    EXPECT_EQ(ids("二甲双胍"), Ids{"d1"});

    ASSERT_TRUE(db().add_attachment(scan("a2", "r1", "化验单照片.jpg"), "jpeg").has_value());
    EXPECT_EQ(ids("照片"), Ids{"a2"});
    ASSERT_TRUE(db().delete_attachment("a2").has_value());
    EXPECT_EQ(ids("照片"), Ids{});
    expect_index_whole();
}

// Each round searches, deletes, searches, puts back and searches again, with the index checked
// after the deletion and after the put-back. The rounds share one set of rows, so each relies on
// the one before having restored everything.
TEST_F(SearchTest, DeletedRowsAreNotFoundUntilPutBack) {
    store_one_of_each();
    struct Deletion {
        const char* what;
        // Returns the number of the deleted item, which is what restore_deleted_item needs to put
        // the rows back.
        std::function<Result<int64_t>(Database&)> remove;
        const char* query;
        Ids gone;  // what the query no longer finds once the deletion is done
    };
    // Deleting a record takes its file a1 along, and deleting the member takes the rows of every
    // source. The ids are listed in hit order, as the same list is compared before the deletion
    // and after the put-back.
    const Deletion deletions[] = {
        {"record", [](Database& db) { return db.delete_record("r1"); }, "体检", {"r1", "a1"}},
        {"lab panel", [](Database& db) { return db.delete_lab_panel("p1"); }, "总胆固醇", {"p1"}},
        {"plan", [](Database& db) { return db.delete_medication("d1"); }, "阿托伐他汀", {"d1"}},
        {"member", [](Database& db) { return db.delete_member("m1"); }, "血脂", {"d1", "r1", "p1"}},
    };
    for (const Deletion& deletion : deletions) {
        ASSERT_EQ(ids(deletion.query), deletion.gone) << deletion.what;
        const auto item = deletion.remove(db());
        ASSERT_TRUE(item.has_value()) << deletion.what;
        EXPECT_EQ(ids(deletion.query), Ids{}) << deletion.what;
        expect_index_whole();
        ASSERT_TRUE(db().restore_deleted_item(*item).has_value()) << deletion.what;  // 最近删除's put-back
        EXPECT_EQ(ids(deletion.query), deletion.gone) << deletion.what;
        expect_index_whole();
    }
    // Discarding a deleted item for good leaves the index as it was.
    const auto item = db().delete_record("r1");
    ASSERT_TRUE(item.has_value());
    ASSERT_TRUE(db().discard_deleted_item(*item).has_value());
    EXPECT_EQ(ids("体检"), Ids{});
    // With r1 gone for good, the plan and the panel are what is left of the three sources that
    // matched 血脂.
    EXPECT_EQ(ids("血脂"), (Ids{"d1", "p1"}));
    expect_index_whole();
}

// A test the family added is found by its abbreviation too, whenever the
// test is added, given another abbreviation or deleted, and after a restore.
TEST_F(SearchTest, AFamilysOwnTestIsFoundByItsAbbreviation) {
    // The panel is stored before its test is known, so adding the test has to renew the entries of
    // panels already there, not just affect later ones.
    store_one_of_each();  // panel p1 holds a result of "我的项目"
    EXPECT_EQ(ids("MYT"), Ids{});
    AddedLabTest own{.id = "t1",
                     .name = "我的项目",
                     .abbreviation = "MYT",
                     .group_name = "其他",
                     .unit = "",
                     .units = {},
                     .range_text = "",
                     .created_at = "2024-03-09T10:00:00.000Z",
                     .updated_at = "2024-03-09T10:00:00.000Z"};
    ASSERT_TRUE(db().add_lab_test(own).has_value());
    EXPECT_EQ(ids("MYT"), Ids{"p1"});
    EXPECT_EQ(ids("ｍｙｔ"), Ids{"p1"});
    expect_index_whole();

    // The panel itself is not touched, yet its entry must lose MYT and gain OWN.
    own.abbreviation = "OWN";
    ASSERT_TRUE(db().update_lab_test(own).has_value());
    EXPECT_EQ(ids("MYT"), Ids{});
    EXPECT_EQ(ids("OWN"), Ids{"p1"});

    // The test is inserted after the panel that uses it, so at the time p9 is written its
    // abbreviation is not there yet. The finished index must contain it all the same, whatever the
    // order of the inserts.
    ASSERT_TRUE(db().write_family_rows([&](FamilyWrites& writes) -> Result<void> {
                        KF_TRY(writes.empty_tables());
                        KF_TRY(writes.insert(make_member("m1", "2024-01-01T08:00:00.000Z", true)));
                        KF_TRY(writes.insert(lipids("p9", "m1", "2023-02-02")));
                        return writes.insert(own);
                    })
                    .has_value());
    EXPECT_EQ(ids("OWN"), Ids{"p9"});
    expect_index_whole();

    ASSERT_TRUE(db().delete_lab_test("t1").has_value());
    EXPECT_EQ(ids("OWN"), Ids{});
    EXPECT_EQ(ids("我的项目"), Ids{"p9"});  // the result keeps its name
    expect_index_whole();
}

// Covers both ways a backup comes in: a replacement that empties the tables first, and a merge
// that overwrites a single row. Both go through write_family_rows, and the second works on the
// rows the first has left.
TEST_F(SearchTest, TheIndexFollowsRestoredRows) {
    store_one_of_each();
    // The content is replaced so that r9 no longer contains 血脂; the search for it after the
    // replacement should then find the panel p9 alone.
    MedicalRecord restored = checkup("r9", "m1", "2023-01-01");
    restored.content = "甲状腺结节";

    // Replace: the family afterwards is exactly the written rows.
    ASSERT_TRUE(db().write_family_rows([&](FamilyWrites& writes) -> Result<void> {
                        KF_TRY(writes.empty_tables());
                        KF_TRY(writes.insert(make_member("m1", "2024-01-01T08:00:00.000Z", true)));
                        KF_TRY(writes.insert(make_member("m2", "2024-01-01T08:00:00.000Z")));
                        KF_TRY(writes.insert(lipids("p9", "m2", "2023-02-02")));
                        return writes.insert(restored);
                    })
                    .has_value());
    EXPECT_EQ(ids("血脂"), Ids{"p9"});
    EXPECT_EQ(ids("扫描件"), Ids{});
    EXPECT_EQ(ids("甲状腺"), Ids{"r9"});
    EXPECT_EQ(ids("谷丙", "m2"), Ids{"p9"});
    expect_index_whole();
    // The larger hash size of the bulk write is not left to later writes.
    EXPECT_EQ(RawConnection(path_).integer(
                  "SELECT COALESCE((SELECT v FROM search_text_config WHERE k = 'hashsize'), 1048576)"),
              1048576);

    // Merge: a newer row overwrites the stored one, its member included.
    restored.content = "乳腺增生";
    // Text and owner change together, so the searches limited to m1 and m2 show that the entry's
    // member follows the row's.
    restored.member_id = "m2";
    ASSERT_TRUE(
        db().write_family_rows([&](FamilyWrites& writes) { return writes.overwrite(restored); }).has_value());
    EXPECT_EQ(ids("甲状腺"), Ids{});
    EXPECT_EQ(ids("乳腺", "m2"), Ids{"r9"});
    EXPECT_EQ(ids("乳腺", "m1"), Ids{});
    expect_index_whole();
}

// The write fails at its very end, after the tables were emptied and two rows inserted, so there
// is real work to undo in both the rows and the index.
TEST_F(SearchTest, AFailedRestoreLeavesTheIndexAndItsTriggersAsTheyWere) {
    store_one_of_each();
    const auto failed = db().write_family_rows([&](FamilyWrites& writes) -> Result<void> {
        KF_TRY(writes.empty_tables());
        KF_TRY(writes.insert(make_member("m1", "2024-01-01T08:00:00.000Z", true)));
        KF_TRY(writes.insert(checkup("r9", "m1", "2023-01-01")));
        return fail(AppError::invalid_data("refused"));
    });
    ASSERT_FALSE(failed.has_value());
    // r9 is also titled 年度体检, so it would turn up here if any of the failed write had stayed; r1
    // and a1 would be missing if the emptying had.
    EXPECT_EQ(ids("体检"), (Ids{"r1", "a1"}));
    expect_index_whole();
    // The rows written afterwards, one at a time, are indexed as before.
    MedicalRecord later = checkup("r2", "m2", "2025-01-01");
    later.content = "甲状腺结节";
    ASSERT_TRUE(db().create_record(later).has_value());
    EXPECT_EQ(ids("甲状腺"), Ids{"r2"});
    expect_index_whole();
}

// A row and its index entry have to be written as one unit. The trigger makes the second half
// fail, and the first must then be undone; otherwise a stored row could never be found by
// searching.
TEST_F(SearchTest, AWriteWhoseEntryCannotBeWrittenStoresNothing) {
    RawConnection raw(path_);
    raw.exec(
        "CREATE TRIGGER refuse_entries BEFORE INSERT ON search_entries BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
    EXPECT_FALSE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    EXPECT_FALSE(db().create_lab_panel(lipids("p1", "m1", "2024-03-07")).has_value());
    EXPECT_FALSE(db().create_medication(plan("d1", "m1")).has_value());
    // Counted in the source tables, because a search would find nothing even if the rows had been
    // stored without entries.
    EXPECT_EQ(
        raw.integer("SELECT (SELECT COUNT(*) FROM medical_records) + (SELECT COUNT(*) FROM lab_panels) + "
                    "(SELECT COUNT(*) FROM medications)"),
        0);
    raw.exec("DROP TRIGGER refuse_entries");
    // The same id is accepted now, which also shows that the refused attempt left no row behind.
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    EXPECT_EQ(ids("血脂"), Ids{"r1"});
}

// Reads the raw bytes, so it also sees text in pages that SQLite has freed but not overwritten,
// which no query would show.
std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An emptied table is not enough for a wipe: SQLite can leave deleted content in free pages and in
// the write-ahead log. The test therefore looks for the words in the bytes of both files.
TEST_F(SearchTest, AWipeLeavesNoIndexedTermInTheFiles) {
    for (int i = 0; i < 40; ++i) {
        MedicalRecord record = checkup("r" + std::to_string(i), "m1", "2024-03-08");
        // A made-up word that nothing else in the file would contain, numbered so that 40
        // different terms enter the index.
        record.content = "zqxmark" + std::to_string(i) + " 罕见词汇";
        ASSERT_TRUE(db().create_record(record).has_value());
    }
    // Makes sure the words were indexed to begin with; without this, finding none of them after
    // the wipe would prove nothing.
    ASSERT_EQ(ids("zqxmark39"), Ids{"r39"});
    ASSERT_TRUE(db().wipe_all().has_value());

    EXPECT_EQ(ids("zqxmark"), Ids{});
    for (const std::string& file : {path_, path_ + "-wal"}) {
        // The write-ahead log need not exist at this point, and then there is nothing in it to
        // look through.
        if (!std::filesystem::exists(file)) {
            continue;
        }
        const std::string bytes = file_bytes(file);
        EXPECT_EQ(bytes.find("zqxmark"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("罕见"), std::string::npos) << file;
    }
    expect_index_whole();
}

// Makes the file at `path` as the version before the index left it.
void drop_the_index(const std::string& path) {
    // Setting the version back by one makes the next open run the last upgrade step again. This
    // fits as long as the index belongs to that step; once a later version is added, the number
    // here has to change with it.
    RawConnection(path).exec("DROP TABLE search_text; DROP TABLE search_entries; PRAGMA user_version=" +
                             std::to_string(schema::kCurrentVersion - 1) + ";");
}

// Every entry, as "kind item_id: terms".
std::vector<std::string> entries(const std::string& path) {
    // The fixed order lets two lists taken at different times be compared directly.
    return RawConnection(path).texts(
        "SELECT kind || ' ' || item_id || ': ' || terms FROM search_entries ORDER BY kind, item_id");
}

// Takes the entries the stores wrote, removes the index, and lets the upgrade build it again from
// the rows. The two lists must be equal, so that a row is found by the same words whichever way
// its entry was made.
TEST_F(SearchTest, OpeningAnOlderFileIndexesTheRowsOfEverySourceAsTheStoresWould) {
    store_one_of_each();
    const std::vector<std::string> written = entries(path_);
    ASSERT_EQ(written.size(), 4u);
    // The database is closed before a raw connection takes its tables away.
    database_.reset();
    drop_the_index(path_);
    // Written while there is no index, so the entry by which r2 is found later can only come from
    // the upgrade.
    RawConnection(path_).exec(
        "INSERT INTO medical_records (id, member_id, record_type, title, date, content, created_at, "
        "updated_at) VALUES ('r2', 'm2', 'checkup', '复查', '2024-04-01', '血脂正常', 't', 't')");

    open_as_the_app();
    EXPECT_EQ(RawConnection(path_).integer("PRAGMA user_version"), schema::kCurrentVersion);
    // By date: r2 on 04-01, then d1, r1 and p1 on 03-09, 03-08 and 03-07.
    EXPECT_EQ(ids("血脂"), (Ids{"r2", "d1", "r1", "p1"}));
    EXPECT_EQ(ids("谷丙"), Ids{"p1"});
    EXPECT_EQ(ids("扫描件"), Ids{"a1"});
    // The step wrote the same terms the stores write.
    std::vector<std::string> migrated = entries(path_);
    // r2 was added after the first list was taken, so its entry has no counterpart there and is
    // removed before comparing.
    std::erase_if(migrated, [](const std::string& entry) { return entry.starts_with("record r2:"); });
    EXPECT_EQ(migrated, written);
    expect_index_whole();
}

TEST_F(SearchTest, AReadOnlyDatabaseSearchesTheEntriesThere) {
    store_one_of_each();
    database_.reset();
    // No catalogue names are passed this time, yet 谷丙 still finds the panel: the names are part of
    // the stored entries and are not looked up while searching.
    auto read_only = Database::open(path_, Database::Access::ReadOnly);
    ASSERT_TRUE(read_only.has_value()) << read_only.error().describe();
    EXPECT_EQ(described(**read_only, "谷丙"), Ids{"lab_panel p1 -> lab_panel p1 m1"});
    EXPECT_EQ(described(**read_only, "扫描件"), Ids{"attachment a1 -> record r1 m1"});
}

}  // namespace
}  // namespace kinfolio::testing
