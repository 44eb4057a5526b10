#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/mapped_buffer.h"

namespace kinfolio::cli {

// Reads lines from a file descriptor with read(2) into one buffer of its
// own, not through stdio or iostreams, whose buffers would keep a copy of
// every request (passwords included) until overwritten. The buffer grows
// without copying (MappedBuffer), and each line leaves it as a string of its
// own, copied a piece at a time, every piece wiped and given back to the
// system once copied: a request of hundreds of megabytes (a backup) is held
// once, not twice. What the buffer held is wiped when it is compacted and
// when the reader is destroyed.
class LineReader {
public:
    explicit LineReader(int descriptor) : descriptor_(descriptor) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its newline (the last one may lack it), the
    // caller's to wipe; nothing at the end of the input.
    std::optional<std::string> next_line();

private:
    // Reads more input at the end of the buffer; false at the end of input.
    bool fill();
    // Bytes [from, to) of the buffer as a string; the buffer's copy wiped.
    std::string take(std::size_t from, std::size_t to);

    int descriptor_;
    MappedBuffer buffer_;
    std::size_t begin_ = 0;  // start of the unconsumed bytes
    std::size_t end_ = 0;    // end of the bytes read
    bool at_end_ = false;
};

}  // namespace kinfolio::cli
