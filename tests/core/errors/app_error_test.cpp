#include "errors/app_error.h"

#include <gtest/gtest.h>

namespace kinfolio {
namespace {

TEST(AppErrorTest, DisplayTextsAreExactPrefixesAndPayloads) {
    EXPECT_EQ(AppError::locked().display(), "应用已锁定");
    EXPECT_EQ(AppError::locked().display().size(), 15u);
    EXPECT_EQ(AppError::crypto("数据密钥长度错误").display(), "加密错误: 数据密钥长度错误");
    EXPECT_EQ(AppError::storage("UNIQUE constraint failed: family_members.id").display(),
              "数据库错误: UNIQUE constraint failed: family_members.id");
}

}  // namespace
}  // namespace kinfolio
