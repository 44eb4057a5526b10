#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "db/schema.h"

namespace kinfolio::testing {
namespace {

class SearchTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        FamilyMember mother = make_member("m1", "2024-01-01T08:00:00.000Z", true);
        mother.name = "妈妈";
        FamilyMember son = make_member("m2", "2024-01-01T08:00:00.000Z");
        son.name = "小明";
        ASSERT_TRUE(db().create_member(mother).has_value());
        ASSERT_TRUE(db().create_member(son).has_value());
    }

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

TEST_F(SearchTest, FindsRecordsByEachTextInEitherWidthAndByShortChineseWords) {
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

TEST_F(SearchTest, TextStoredInFullWidthIsFoundByHalfWidthInput) {
    MedicalRecord record = make_record("r1", "m1", "checkup", "2024-03-08");
    record.content = "ＬＤＬ－Ｃ　３．９";
    ASSERT_TRUE(db().create_record(record).has_value());
    EXPECT_EQ(ids("ldl"), Ids{"r1"});
    EXPECT_EQ(ids("3.9"), Ids{"r1"});
}

TEST_F(SearchTest, QueriesThatLookLikeFtsSyntaxAreSearchedAsText) {
    MedicalRecord record = make_record("r1", "m1", "checkup", "2024-03-08");
    record.content = "NOT AND OR NEAR 偏高血，血压";
    ASSERT_TRUE(db().create_record(record).has_value());
    for (const char* query : {"\"", "\"血压", "*", "(", ")", "a OR", "NOT", "NEAR(", "words:x", "{pairs}",
                              "^x", "- x", "x'y", "AND AND", "\"\"\""}) {
        const auto hits = db().search(query, "");
        EXPECT_TRUE(hits.has_value()) << query << ": " << (hits ? "" : hits.error().display());
    }
    EXPECT_EQ(ids("NOT"), Ids{"r1"});
    EXPECT_EQ(ids("near or"), Ids{"r1"});
    // Pairs of two runs are not neighbours: 高血 and 血压 apart do not make 高血压.
    EXPECT_EQ(ids("血压"), Ids{"r1"});
    EXPECT_EQ(ids("高血压"), Ids{});
}

TEST_F(SearchTest, HitsAreScopedToTheMemberAndDescribeTheRecord) {
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    ASSERT_TRUE(db().create_record(checkup("r2", "m2", "2025-01-20")).has_value());

    EXPECT_EQ(ids("血脂"), (Ids{"r2", "r1"}));  // the whole family, the latest first
    EXPECT_EQ(ids("血脂", "m1"), Ids{"r1"});
    EXPECT_EQ(ids("血脂", "m2"), Ids{"r2"});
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
    EXPECT_EQ(hit.snippet, "血压 135/85，血脂偏高，LDL-C 3.9 mmol/L，建议复查。");
    // A match in the hospital is shown from the hospital.
    EXPECT_EQ(db().search("人民", "m1").value().front().snippet, "市第一人民医院");
}

TEST_F(SearchTest, AnswersAtMostTheLatestFiftyHits) {
    for (int day = 1; day <= 60; ++day) {
        const std::string date = "2024-" + std::string(day <= 30 ? "03-" : "04-") +
                                 (((day - 1) % 30 + 1) < 10 ? "0" : "") + std::to_string((day - 1) % 30 + 1);
        ASSERT_TRUE(db().create_record(checkup("r" + std::to_string(day), "m1", date)).has_value());
    }
    const Ids found = ids("血脂");
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front(), "r60");
    EXPECT_EQ(found.back(), "r11");
}

TEST_F(SearchTest, TheIndexFollowsEveryChangeOfTheRecords) {
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());

    MedicalRecord edited = checkup("r1", "m1", "2024-03-08");
    edited.content = "骨密度偏低";
    ASSERT_TRUE(db().update_record(edited).has_value());
    EXPECT_EQ(ids("血脂"), Ids{});
    EXPECT_EQ(ids("骨密度", "m1"), Ids{"r1"});

    const auto item = db().delete_record("r1");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(ids("骨密度"), Ids{});

    ASSERT_TRUE(db().restore_deleted_item(*item).has_value());  // 最近删除's put-back
    EXPECT_EQ(ids("骨密度"), Ids{"r1"});

    ASSERT_TRUE(db().delete_member("m1").has_value());
    EXPECT_EQ(ids("骨密度"), Ids{});
}

TEST_F(SearchTest, TheIndexFollowsRestoredRows) {
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    MedicalRecord restored = checkup("r9", "m1", "2023-01-01");
    restored.content = "甲状腺结节";

    // Replace: the family afterwards is exactly the written rows.
    ASSERT_TRUE(db().write_family_rows([&](FamilyWrites& writes) -> Result<void> {
                        KF_TRY(writes.empty_tables());
                        KF_TRY(writes.insert(make_member("m1", "2024-01-01T08:00:00.000Z", true)));
                        KF_TRY(writes.insert(make_member("m2", "2024-01-01T08:00:00.000Z")));
                        return writes.insert(restored);
                    })
                    .has_value());
    EXPECT_EQ(ids("血脂"), Ids{});
    EXPECT_EQ(ids("甲状腺"), Ids{"r9"});

    // Merge: a newer row overwrites the stored one, its member included.
    restored.content = "乳腺增生";
    restored.member_id = "m2";
    ASSERT_TRUE(
        db().write_family_rows([&](FamilyWrites& writes) { return writes.overwrite(restored); }).has_value());
    EXPECT_EQ(ids("甲状腺"), Ids{});
    EXPECT_EQ(ids("乳腺", "m2"), Ids{"r9"});
    EXPECT_EQ(ids("乳腺", "m1"), Ids{});
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(SearchTest, AWipeLeavesNoIndexedTermInTheFiles) {
    for (int i = 0; i < 40; ++i) {
        MedicalRecord record = checkup("r" + std::to_string(i), "m1", "2024-03-08");
        record.content = "zqxmark" + std::to_string(i) + " 罕见词汇";
        ASSERT_TRUE(db().create_record(record).has_value());
    }
    ASSERT_EQ(ids("zqxmark39"), Ids{"r39"});
    ASSERT_TRUE(db().wipe_all().has_value());

    EXPECT_EQ(ids("zqxmark"), Ids{});
    for (const std::string& file : {path_, path_ + "-wal"}) {
        if (!std::filesystem::exists(file)) {
            continue;
        }
        const std::string bytes = file_bytes(file);
        EXPECT_EQ(bytes.find("zqxmark"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("罕见"), std::string::npos) << file;
    }
}

TEST_F(SearchTest, OpeningAnOlderFileIndexesTheRecordsItHolds) {
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    database_.reset();
    {
        // The file as the version before the index left it.
        RawConnection raw(path_);
        raw.exec(
            "DROP TRIGGER search_queue_record_insert; DROP TRIGGER search_queue_record_update; "
            "DROP TRIGGER search_queue_record_delete; DROP TABLE search_text; DROP TABLE search_entries; "
            "DROP TABLE search_queue; PRAGMA user_version=5;");
        raw.exec(
            "INSERT INTO medical_records (id, member_id, record_type, title, date, content, created_at, "
            "updated_at) VALUES ('r2', 'm2', 'checkup', '复查', '2024-04-01', '血脂正常', 't', 't')");
    }
    reopen();
    EXPECT_EQ(RawConnection(path_).integer("PRAGMA user_version"), schema::kCurrentVersion);
    EXPECT_EQ(ids("血脂"), (Ids{"r2", "r1"}));
}

TEST_F(SearchTest, RowsWrittenBehindTheStoresBackAreIndexedBeforeTheNextSearch) {
    RawConnection(path_).exec(
        "INSERT INTO medical_records (id, member_id, record_type, title, date, content, created_at, "
        "updated_at) "
        "VALUES ('r3', 'm1', 'checkup', '眼科', '2024-04-01', '视力下降', 't', 't')");
    EXPECT_EQ(ids("视力"), Ids{"r3"});
}

TEST_F(SearchTest, AnEntryThatCannotBeWrittenStaysQueuedAndIsWrittenByTheNextSearch) {
    RawConnection raw(path_);
    raw.exec(
        "CREATE TRIGGER refuse_entries BEFORE INSERT ON search_entries BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
    // The record itself is stored; only its entry waits.
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    EXPECT_EQ(db().get_records_by_member("m1", "").value().size(), 1u);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM search_queue"), 1);
    raw.exec("DROP TRIGGER refuse_entries");
    EXPECT_EQ(ids("血脂"), Ids{"r1"});
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM search_queue"), 0);
}

TEST_F(SearchTest, AReadOnlyDatabaseSearchesTheEntriesAsTheyAre) {
    ASSERT_TRUE(db().create_record(checkup("r1", "m1", "2024-03-08")).has_value());
    RawConnection(path_).exec(
        "INSERT INTO medical_records (id, member_id, record_type, title, date, content, created_at, "
        "updated_at) "
        "VALUES ('r2', 'm1', 'checkup', '复查', '2024-04-01', '血脂正常', 't', 't')");
    database_.reset();
    auto read_only = Database::open(path_, Database::Access::ReadOnly);
    ASSERT_TRUE(read_only.has_value()) << read_only.error().describe();
    const auto hits = (*read_only)->search("血脂", "");
    ASSERT_TRUE(hits.has_value()) << hits.error().display();
    ASSERT_EQ(hits->size(), 1u);  // r2 is queued, not yet indexed
    EXPECT_EQ(hits->front().id, "r1");
}

}  // namespace
}  // namespace kinfolio::testing
