#include "backup/huge_pages.h"

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "crypto/secret_bytes.h"

namespace kinfolio {

void advise_huge_pages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) {
        // A refusal (EINVAL on kernels without THP) leaves the buffer as it was.
        (void)madvise(static_cast<std::byte*>(data) + (first - begin), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

void wipe_and_give_back(char* data, std::size_t size) {
    crypto::cleanse(data, size);
#if defined(__linux__)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last > first) {
        // Private anonymous memory (the heap's): it reads as zeros afterwards,
        // as the wipe above left it.
        (void)madvise(data + (first - begin), last - first, MADV_DONTNEED);
    }
#endif
}

}  // namespace kinfolio
