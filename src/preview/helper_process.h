#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "preview/renderer.h"

namespace kinfolio::preview {

// The file name of the preview helper, installed with the program.
inline constexpr std::string_view kHelperName = "kinfolio-preview";

// How the core has its attachments drawn: by `program` (kinfolio-preview;
// a test gives a stand-in and its `arguments`), which must answer within
// `deadline`.
struct Helper {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::chrono::milliseconds deadline = std::chrono::seconds(5);
};

// Draws as render() does, in a new process of `helper.program` started with
// posix_spawn (never a fork of the calling, multi-threaded process) and
// handed the bytes over a socket. A helper that has not answered and exited
// by the deadline is killed; one that crashes, exits with a failure or
// answers what cannot be read, or a helper that cannot be started (or none
// named), is a refusal (InvalidData "无法预览此文件（…）"), as is what the
// renderer itself refuses. The helper is always waited for, so none is
// left behind.
Result<Picture> render_in_helper(const Helper& helper, std::string_view bytes, std::string_view mime_type,
                                 int64_t page, const Limits& limits);

// Where the helper of the program `running_binary` is: beside it (in a
// build tree, and wherever both were put in one folder) or in
// ../lib/kinfolio from it (installed: /usr/bin/kinfolio and
// /usr/lib/kinfolio/kinfolio-preview). Empty when it is in neither place.
std::filesystem::path helper_beside(const std::filesystem::path& running_binary);

}  // namespace kinfolio::preview
