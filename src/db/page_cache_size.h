#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite_connection.h"

namespace kinfolio::sqlite {

// Gives `connection` a page cache of `kib` KiB while it lives, then sets
// back the size it had (SQLite then frees the pages above that). When the
// size cannot be read, nothing is changed.
class PageCacheSize {
public:
    PageCacheSize(Connection& connection, std::int64_t kib);
    ~PageCacheSize();
    PageCacheSize(const PageCacheSize&) = delete;
    PageCacheSize& operator=(const PageCacheSize&) = delete;

private:
    Connection& connection_;
    std::optional<std::int64_t> before_;
};

}  // namespace kinfolio::sqlite
