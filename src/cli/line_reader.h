#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kinfolio::cli {

// Reads lines from a file descriptor with read(2) into one buffer of its
// own, not through stdio or iostreams, whose buffers would keep a copy of
// every request (passwords included) until overwritten. Whatever the buffer
// held is wiped when it grows, when a line has been consumed and when the
// reader is destroyed.
class LineReader {
public:
    explicit LineReader(int descriptor) : descriptor_(descriptor) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its newline (the last one may lack it), valid
    // until the next call; nothing at the end of the input. The caller may
    // overwrite it; its bytes are wiped at the next call anyway.
    std::optional<std::span<char>> next_line();

private:
    // Reads more input at the end of the buffer; false at the end of input.
    bool fill();

    int descriptor_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;     // start of the unconsumed bytes
    std::size_t end_ = 0;       // end of the bytes read
    std::size_t consumed_ = 0;  // bytes of the line last returned (wiped at the next call)
    bool at_end_ = false;
};

}  // namespace kinfolio::cli
