/*
 * One anonymous mapping, a whole number of pages long, backs the buffer; growth may move it, so
 * pointers taken from data() before grow() must be fetched again.
 */
#include "cli/mapped_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "crypto/secret_bytes.h"

namespace kinfolio::cli {
namespace {

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t whole_pages(std::size_t size) {
    const std::size_t page = page_size();
    return (size + page - 1) / page * page;
}

}  // namespace

MappedBuffer::~MappedBuffer() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

void MappedBuffer::grow(std::size_t size) {
    if (size <= size_) {
        return;
    }
    // At least doubling keeps a run of small requests from remapping each time: with 4096-byte
    // pages, 65536 bytes asked to hold 70000 become 131072.
    const std::size_t wanted = whole_pages(std::max(size, size_ * 2));
    void* moved = data_ == nullptr
                      ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(data_, size_, wanted, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(moved);
    size_ = wanted;
}

void MappedBuffer::release(std::size_t offset, std::size_t length) {
    if (length == 0) {
        return;
    }
    crypto::cleanse(data_ + offset, length);
    const std::size_t page = page_size();
    // Start rounds up and end rounds down, so neighbours sharing a page with the range keep their
    // bytes: with 4096-byte pages, offset 100 and length 9000 drop only 4096 to 8192.
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t last = (offset + length) / page * page;
    if (last > first) {
        // A refusal leaves the zeros written above in place.
        (void)::madvise(data_ + first, last - first, MADV_DONTNEED);
    }
}

}  // namespace kinfolio::cli
