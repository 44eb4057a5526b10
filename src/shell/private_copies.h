#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// Copies of attached files made only so that another program can open them
// (the person chose "用其他应用打开"): kept in one directory of their own,
// made on first use under `parent` (the user's runtime directory) with mode
// 0700, each file written with mode 0600 whatever the process's file-creation
// mask. Everything is removed when the PrivateCopies is destroyed (the app
// exits).
class PrivateCopies {
public:
    explicit PrivateCopies(std::string parent) : parent_(std::move(parent)) {}
    ~PrivateCopies();
    PrivateCopies(const PrivateCopies&) = delete;
    PrivateCopies& operator=(const PrivateCopies&) = delete;

    // Writes `bytes` as a file named after `file_name` (made safe: one path
    // component, never hidden) and answers its path, or why it could not.
    std::expected<std::string, std::string> write(std::string_view file_name, std::string_view bytes);

    // The directory, once one has been made ("" before).
    const std::string& directory() const { return directory_; }

private:
    std::string parent_;
    std::string directory_;
    int written_ = 0;
};

}  // namespace kinfolio::shell
