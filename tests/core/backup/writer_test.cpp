#include "backup/writer.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/base64.h"

namespace kinfolio {
namespace {

// Rows with files of several lengths (Base64 padding of each kind, one empty
// file) and a member whose name needs escaping inside a JSON string.
FamilyRows rows_with_files() {
    FamilyRows rows;
    rows.members.push_back(FamilyMember{"m1", "张\"三\"\n", "female", "1990-04-01", "self", true, "t"});
    for (const std::size_t length : {0u, 1u, 2u, 3u, 100'000u}) {
        AttachmentFile file;
        file.info = Attachment{"file-" + std::to_string(length),
                               "record",
                               "r1",
                               "扫描件.pdf",
                               "application/pdf",
                               static_cast<int64_t>(length),
                               std::string(64, 'a'),
                               "2024-03-08T08:00:00.000Z"};
        for (std::size_t i = 0; i < length; ++i) {
            file.bytes += static_cast<char>(i * 7 + length);
        }
        rows.attachments.push_back(std::move(file));
    }
    return rows;
}

std::size_t room_of_a_third(std::size_t document_size) {
    return document_size / 3;
}

// Rows handed over are written exactly as rows kept are, both forms, and
// their files' bytes are gone afterwards; the text handed over had room
// for what its caller asked beyond it.
TEST(BackupWriterTest, RowsHandedOverGiveTheSameTextsAndLoseTheirFilesBytes) {
    const FamilyRows kept = rows_with_files();
    const std::string string = backup_document_json_string(kept);
    const std::string text = backup_document_text(kept);
    ASSERT_NE(text.find(crypto::base64::encode_padded(std::span<const uint8_t>(
                  reinterpret_cast<const uint8_t*>(kept.attachments.back().bytes.data()),
                  kept.attachments.back().bytes.size()))),
              std::string::npos);

    FamilyRows given = rows_with_files();
    EXPECT_TRUE(backup_document_json_string(std::move(given)) == string);
    for (const AttachmentFile& file : given.attachments) {
        EXPECT_TRUE(file.bytes.empty()) << file.info.id;
    }

    FamilyRows given_again = rows_with_files();
    const std::string handed = backup_document_text(std::move(given_again), room_of_a_third);
    EXPECT_TRUE(handed == text);
    EXPECT_GE(handed.capacity(), text.size() + text.size() / 3);
    for (const AttachmentFile& file : given_again.attachments) {
        EXPECT_TRUE(file.bytes.empty()) << file.info.id;
    }
}

}  // namespace
}  // namespace kinfolio
