#pragma once

#include <cstddef>

namespace kinfolio::cli {

// A buffer of private anonymous memory of its own (not the heap), grown with
// mremap, which moves its pages rather than copying them: growing it never
// holds what it read twice. Parts of it can be wiped and given back to the
// system while the rest is in use. Unmapped when destroyed: its owner
// wipes what it wrote (release), so that pages given back are not written
// again only to be wiped. Throws std::bad_alloc when the system refuses
// memory.
class MappedBuffer {
public:
    MappedBuffer() = default;
    ~MappedBuffer();
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    char* data() { return data_; }
    std::size_t size() const { return size_; }

    // Makes the buffer at least `size` bytes long, keeping its bytes.
    void grow(std::size_t size);

    // Overwrites [offset, offset + length) with zeros and gives the whole
    // pages inside it back to the system (they read as zeros afterwards and
    // take memory again only when written).
    void release(std::size_t offset, std::size_t length);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kinfolio::cli
