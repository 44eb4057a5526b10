#pragma once

#include <cstdint>

namespace kinfolio::attachment_rules {

// The most bytes one attached file may hold: 25 MB (MiB, as file managers count).
inline constexpr int64_t kMaxFileBytes = int64_t{25} << 20;

// What add_attachment answers for a larger file.
inline constexpr const char* kTooLargeText = "文件超过 25 MB，无法添加为附件";

}  // namespace kinfolio::attachment_rules
