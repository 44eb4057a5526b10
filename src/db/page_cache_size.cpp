#include "db/page_cache_size.h"

#include <string>

#include "db/statement_runner.h"

namespace kinfolio::sqlite {

PageCacheSize::PageCacheSize(Connection& connection, std::int64_t kib)
    : connection_(connection), before_(count(connection, "PRAGMA cache_size")) {
    if (before_) {
        // A negative size is in KiB, a positive one in pages.
        (void)connection_.execute_batch("PRAGMA cache_size=" + std::to_string(-kib));
    }
}

PageCacheSize::~PageCacheSize() {
    if (before_) {
        (void)connection_.execute_batch("PRAGMA cache_size=" + std::to_string(*before_));
    }
}

}  // namespace kinfolio::sqlite
