#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace kinfolio {

// The core's one error type. Every layer returns `Result<T>`; at the command
// boundary an AppError becomes its display text (Chinese, for the person in
// front of the window) and nothing else of it crosses to the page. The kind
// is for code that must react to a particular failure (tests, the merge of
// two errors); the payload is the detail the display text carries.
class AppError {
public:
    enum class Kind {
        Crypto,                // key derivation, hashing or key wrapping failed; payload: the detail
        Storage,               // the SQLite layer failed; payload: its message for the failing call
        Locked,                // a guarded command ran while no data key is held
        NoMasterPassword,      // unlock, or a password check, with no master-key row stored
        WrongPassword,         // the password does not match the stored verifier (or a backup's key)
        AlreadySet,            // first-time setup lost to a master password set meanwhile
        Argument,              // a command argument is missing or does not decode; see command()/key()
        UnknownCommand,        // no command of that name; payload: the name
        BadRequest,            // a request that is not {"cmd": NAME, "args": {...}}; payload: the detail
        Encoding,              // text or bytes in the wrong encoding (Base64, UTF-8); payload: the detail
        InvalidData,           // a value that does not have the form its field needs; payload: the detail
        BadBackup,             // a backup that cannot be read or restored; payload: what and where
        BackupPasswordNeeded,  // an encrypted backup given without its password
        BackupPasswordWrong,   // an encrypted backup that the password given does not open
        SafetyCopyFailed,      // the copy taken before a wipe or restore could not be written; payload: why
        NotPutBack,            // a deleted item that cannot be put back as it was; payload: why
        Desktop,               // the user's autostart entry could not be changed; payload: which file and why
        Internal,              // a failure the code did not foresee (an exception); payload: its message
    };

    static AppError crypto(std::string detail) { return {Kind::Crypto, std::move(detail)}; }
    static AppError storage(std::string message) { return {Kind::Storage, std::move(message)}; }
    static AppError locked() { return {Kind::Locked, {}}; }
    static AppError no_master_password() { return {Kind::NoMasterPassword, {}}; }
    static AppError wrong_password() { return {Kind::WrongPassword, {}}; }
    static AppError already_set() { return {Kind::AlreadySet, {}}; }
    // `reason` says what is wrong with the value of `key` in a call of `command`.
    static AppError argument(std::string_view command, std::string_view key, std::string reason) {
        AppError error(Kind::Argument, std::move(reason));
        error.command_ = command;
        error.key_ = key;
        return error;
    }
    static AppError unknown_command(std::string_view name) {
        AppError error(Kind::UnknownCommand, {});
        error.command_ = name;
        return error;
    }
    static AppError bad_request(std::string detail) { return {Kind::BadRequest, std::move(detail)}; }
    static AppError encoding(std::string detail) { return {Kind::Encoding, std::move(detail)}; }
    static AppError invalid_data(std::string detail) { return {Kind::InvalidData, std::move(detail)}; }
    static AppError bad_backup(std::string detail) { return {Kind::BadBackup, std::move(detail)}; }
    static AppError desktop(std::string detail) { return {Kind::Desktop, std::move(detail)}; }
    static AppError backup_password_needed() { return {Kind::BackupPasswordNeeded, {}}; }
    // The same answer for a wrong password and a changed file: the
    // authentication tag cannot tell them apart.
    static AppError backup_password_wrong() { return {Kind::BackupPasswordWrong, {}}; }
    static AppError safety_copy_failed(std::string detail) {
        return {Kind::SafetyCopyFailed, std::move(detail)};
    }
    static AppError not_put_back(std::string detail) { return {Kind::NotPutBack, std::move(detail)}; }
    static AppError internal(std::string detail) { return {Kind::Internal, std::move(detail)}; }

    Kind kind() const { return kind_; }
    // The detail: of Crypto, Storage, Argument (the reason), BadRequest,
    // Encoding, InvalidData, BadBackup, NotPutBack and Internal; empty for the others.
    const std::string& payload() const { return payload_; }
    // The command named by Argument and UnknownCommand; empty otherwise.
    const std::string& command() const { return command_; }
    // The argument key named by Argument; empty otherwise.
    const std::string& key() const { return key_; }

    // The text shown to the user: a fixed Chinese text, or a fixed prefix
    // ("加密错误: ", "数据库错误: "...) followed by the payload unchanged.
    std::string display() const;

private:
    AppError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
    std::string command_;
    std::string key_;
};

template <typename T>
using Result = std::expected<T, AppError>;

// Shorthand for returning an error from a function that returns Result<T>.
inline std::unexpected<AppError> fail(AppError error) {
    return std::unexpected(std::move(error));
}

}  // namespace kinfolio

// Propagation. Inside a function that returns Result<U>:
//
//   KF_TRY(database.save_settings(settings));            // a Result<void> (or any Result)
//   KF_TRY_ASSIGN(auto salt, decode_padded(row.salt));   // declares (or assigns) the value
//
// Either returns the expression's AppError at once when it holds one.
#define KF_TRY_CONCAT_INNER(a, b) a##b
#define KF_TRY_CONCAT(a, b) KF_TRY_CONCAT_INNER(a, b)

#define KF_TRY(expression)                                                                         \
    do {                                                                                           \
        if (auto&& kf_try_result = (expression); !kf_try_result) {                                 \
            return ::kinfolio::fail(std::forward<decltype(kf_try_result)>(kf_try_result).error()); \
        }                                                                                          \
    } while (false)

#define KF_TRY_ASSIGN(target, expression) \
    KF_TRY_ASSIGN_WITH(KF_TRY_CONCAT(kf_try_result_, __LINE__), target, expression)

#define KF_TRY_ASSIGN_WITH(temporary, target, expression)      \
    auto temporary = (expression);                             \
    if (!temporary) {                                          \
        return ::kinfolio::fail(std::move(temporary).error()); \
    }                                                          \
    target = std::move(*temporary)
