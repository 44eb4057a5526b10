/*
 * Pins the exact Chinese text the listed AppError values show, and the way errors travel through
 * Result values. half() is the one source of failures; quarter() chains it twice through
 * KF_TRY_ASSIGN and check_even() calls it through KF_TRY, so the payload of the error that comes
 * back tells which step failed.
 */
#include "errors/app_error.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kinfolio {
namespace {

TEST(AppErrorTest, DisplayTextsAreExactPrefixesAndPayloads) {
    // size() counts bytes: five Chinese characters at three UTF-8 bytes each make 15, so a text
    // compiled in another encoding would show up here.
    EXPECT_EQ(AppError::locked().display().size(), 15u);
    const std::vector<std::pair<AppError, std::string>> cases = {
        {AppError::locked(), "应用已锁定"},
        {AppError::crypto("数据密钥长度错误"), "加密错误: 数据密钥长度错误"},
        {AppError::storage("UNIQUE constraint failed: family_members.id"),
         "数据库错误: UNIQUE constraint failed: family_members.id"},
        {AppError::no_master_password(), "未设置主密码"},
        {AppError::wrong_password(), "密码错误"},
        {AppError::already_set(), "主密码已设置"},
        {AppError::argument("get_vitals", "memberId", "缺少此参数"),
         "命令 get_vitals 的参数 memberId 有误: 缺少此参数"},
        {AppError::unknown_command("frobnicate"), "没有名为 frobnicate 的命令"},
        {AppError::bad_request("cmd 应为文本"), "请求格式有误: cmd 应为文本"},
        {AppError::encoding("长度 3 不是 4 的倍数"), "编码错误: 长度 3 不是 4 的倍数"},
        {AppError::invalid_data("缺少字段 name"), "数据格式有误: 缺少字段 name"},
        {AppError::bad_backup("members[2] 缺少字段 id"), "备份文件有误: members[2] 缺少字段 id"},
        {AppError::backup_password_needed(), "此备份已加密，请输入备份密码"},
        {AppError::backup_password_wrong(), "备份密码错误或文件已被改动"},
        {AppError::safety_copy_failed("磁盘已满"), "无法写入安全副本，操作已取消，数据未作改动: 磁盘已满"},
        {AppError::not_put_back("这条记录已在本机"), "无法恢复: 这条记录已在本机"},
        {AppError::internal("内存不足"), "内部错误: 内存不足"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.display(), text);
    }
    // The parts stay readable one by one besides being joined in display().
    const AppError argument = AppError::argument("unlock", "password", "应为文本，收到的是数字");
    EXPECT_EQ(argument.kind(), AppError::Kind::Argument);
    EXPECT_EQ(argument.command(), "unlock");
    EXPECT_EQ(argument.key(), "password");
    EXPECT_EQ(argument.payload(), "应为文本，收到的是数字");
}

// KF_TRY and KF_TRY_ASSIGN return the first error and go on with the value otherwise.
Result<int> half(int value) {
    // Comparing with 0 rather than 1 also catches negative odd numbers, whose remainder is -1 in
    // C++.
    if (value % 2 != 0) {
        return fail(AppError::invalid_data(std::to_string(value) + " 是奇数"));
    }
    return value / 2;
}

Result<int> quarter(int value) {
    // 12 gives 6 and then 3; 6 passes here as 3 and fails on the next line; 5 fails here, so the
    // second half() never runs.
    KF_TRY_ASSIGN(const int halved, half(value));
    KF_TRY_ASSIGN(int quartered, half(halved));
    return quartered;
}

Result<void> check_even(int value) {
    KF_TRY(half(value));
    return {};
}

TEST(AppErrorTest, TryMacrosPropagateTheFirstErrorAndPassValuesOn) {
    EXPECT_EQ(quarter(12), 3);
    EXPECT_EQ(quarter(6).error().payload(), "3 是奇数");
    EXPECT_EQ(quarter(5).error().payload(), "5 是奇数");
    EXPECT_TRUE(check_even(4).has_value());
    EXPECT_EQ(check_even(7).error().kind(), AppError::Kind::InvalidData);

    // An lvalue Result given to KF_TRY is left as it was.
    const Result<int> kept = half(3);
    const auto forward = [&]() -> Result<void> {
        KF_TRY(kept);
        return {};
    };
    EXPECT_EQ(forward().error().payload(), "3 是奇数");
    // The payload must still be here after forward() returned it, so the error has to be copied
    // out.
    EXPECT_EQ(kept.error().payload(), "3 是奇数");
}

}  // namespace
}  // namespace kinfolio
