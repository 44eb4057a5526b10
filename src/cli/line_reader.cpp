#include "cli/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kinfolio::cli {
namespace {

constexpr std::size_t kReadSize = std::size_t{64} * 1024;
// A line leaves the buffer this many bytes at a time.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

LineReader::~LineReader() {
    // Below begin_ every line was wiped as it was taken; past end_ the
    // buffer holds zeros or nothing.
    buffer_.release(begin_, end_ - begin_);
}

bool LineReader::fill() {
    if (at_end_) {
        return false;
    }
    if (begin_ > 0) {
        // Move the unconsumed bytes to the front and wipe what they leave behind.
        const std::size_t kept = end_ - begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
        buffer_.release(kept, end_ - kept);
        end_ = kept;
        begin_ = 0;
    }
    if (buffer_.size() - end_ < kReadSize) {
        buffer_.grow(end_ + kReadSize);
    }
    while (true) {
        const ssize_t count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
        if (count > 0) {
            end_ += static_cast<std::size_t>(count);
            return true;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        at_end_ = true;
        return false;
    }
}

std::string LineReader::take(std::size_t from, std::size_t to) {
    std::string line;
    const std::size_t size = to - from;
    // The count passed to the callback may be the capacity, not `size`.
    line.resize_and_overwrite(size, [&](char* out, std::size_t) {
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(kPiece, size - done);
            std::memcpy(out + done, buffer_.data() + from + done, piece);
            buffer_.release(from + done, piece);
            done += piece;
        }
        return size;
    });
    return line;
}

std::optional<std::string> LineReader::next_line() {
    std::size_t scanned = begin_;
    while (true) {
        const auto* newline =
            end_ > scanned
                ? static_cast<const char*>(std::memchr(buffer_.data() + scanned, '\n', end_ - scanned))
                : nullptr;
        if (newline != nullptr) {
            const auto line_end = static_cast<std::size_t>(newline - buffer_.data());
            std::string line = take(begin_, line_end);
            buffer_.release(line_end, 1);
            begin_ = line_end + 1;
            return line;
        }
        scanned = end_ - begin_;  // offsets shift when fill() compacts
        if (!fill()) {
            if (end_ == begin_) {
                return std::nullopt;
            }
            std::string line = take(begin_, end_);
            begin_ = end_;
            return line;
        }
        scanned = begin_ + scanned;
    }
}

}  // namespace kinfolio::cli
