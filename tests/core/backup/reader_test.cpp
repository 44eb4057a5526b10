#include <string>

#include <gtest/gtest.h>

#include "backup/document.h"

namespace kinfolio {
namespace {

TEST(BackupReaderTest, ATextOverTheSizeLimitIsRefusedUnread) {
    // Valid JSON would follow; the size alone decides.
    std::string text = R"({"members": [], "vital_signs": [], "medical_records": [])";
    text.append(kBackupSizeLimit + 1 - text.size() - 1, ' ');
    text += '}';
    ASSERT_EQ(text.size(), kBackupSizeLimit + 1);
    const auto refused = read_backup_document(text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display(), "备份文件有误: 文件过大（512 MiB），备份最大为 512 MiB");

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
    EXPECT_EQ(document->rows.members[0].id, "m2");
    EXPECT_EQ(document->rows.members[1].name, "A");
}

}  // namespace
}  // namespace kinfolio
