/*
 * Turns an AppError into the Chinese text the user sees, choosing the wording by kind_ and adding
 * the stored detail where that wording has room for it.
 */
#include "errors/app_error.h"

namespace kinfolio {

std::string AppError::display() const {
    switch (kind_) {
        case Kind::Crypto:
            return "加密错误: " + payload_;
        case Kind::Storage:
            return "数据库错误: " + payload_;
        case Kind::Locked:
            return "应用已锁定";
        case Kind::NoMasterPassword:
            return "未设置主密码";
        case Kind::WrongPassword:
            return "密码错误";
        case Kind::AlreadySet:
            return "主密码已设置";
        // The one case that uses all three strings: command_ and key_ say where, payload_ says
        // what is wrong.
        case Kind::Argument:
            return "命令 " + command_ + " 的参数 " + key_ + " 有误: " + payload_;
        // The name comes from command_; unknown_command() leaves payload_ empty.
        case Kind::UnknownCommand:
            return "没有名为 " + command_ + " 的命令";
        case Kind::BadRequest:
            return "请求格式有误: " + payload_;
        case Kind::Encoding:
            return "编码错误: " + payload_;
        case Kind::InvalidData:
            return "数据格式有误: " + payload_;
        case Kind::BadBackup:
            return "备份文件有误: " + payload_;
        case Kind::BackupPasswordNeeded:
            return "此备份已加密，请输入备份密码";
        case Kind::BackupPasswordWrong:
            return "备份密码错误或文件已被改动";
        case Kind::SafetyCopyFailed:
            return "无法写入安全副本，操作已取消，数据未作改动: " + payload_;
        case Kind::NotPutBack:
            return "无法恢复: " + payload_;
        case Kind::Desktop:
            return "无法更改桌面设置: " + payload_;
        case Kind::Internal:
            return "内部错误: " + payload_;
    }
    // The switch has no default, so a compiler can warn when a new Kind lacks a text; this line
    // answers for a value outside the enumerators.
    return "内部错误";
}

}  // namespace kinfolio
