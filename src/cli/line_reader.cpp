/*
 * Hands out input lines as views into one buffer and wipes their bytes once they are done with.
 * next_line first wipes the previous line, then searches the unconsumed bytes for a newline,
 * calling fill for more until one appears or the input ends. fill may shift the bytes or swap in a
 * larger buffer, so positions are carried across it as offsets, not as pointers or iterators.
 */
#include "cli/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/secret_bytes.h"

namespace kinfolio::cli {
namespace {

constexpr std::size_t kReadSize = std::size_t{64} * 1024;

}  // namespace

LineReader::~LineReader() {
    crypto::cleanse(buffer_.data(), buffer_.size());
}

bool LineReader::fill() {
    if (at_end_) {
        return false;
    }
    if (begin_ > 0) {
        // Move the unconsumed bytes to the front and wipe what they leave behind.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        // With begin_ 10 and end_ 14, four bytes move to 0..3 and bytes 4 to 13 are wiped.
        crypto::cleanse(buffer_.data() + (end_ - begin_), begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() - end_ < kReadSize) {
        // Grown by hand so that the old buffer is wiped before it is freed.
        std::vector<char> larger(std::max(buffer_.size() * 2, end_ + kReadSize));
        std::copy_n(buffer_.data(), end_, larger.data());
        crypto::cleanse(buffer_.data(), buffer_.size());
        buffer_.swap(larger);
    }
    while (true) {
        const ssize_t count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
        if (count > 0) {
            end_ += static_cast<std::size_t>(count);
            return true;
        }
        // A signal interrupted the read before any data arrived, which is not the end of the
        // input.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        at_end_ = true;
        return false;
    }
}

std::optional<std::span<char>> LineReader::next_line() {
    // begin_ already stands past the line and its newline, so the line starts consumed_ bytes
    // before it; fill would move begin_, so this comes first.
    crypto::cleanse(buffer_.data() + begin_ - consumed_, consumed_);
    consumed_ = 0;
    std::size_t scanned = begin_;
    while (true) {
        const auto newline = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(scanned),
                                       buffer_.begin() + static_cast<std::ptrdiff_t>(end_), '\n');
        if (newline != buffer_.begin() + static_cast<std::ptrdiff_t>(end_)) {
            const std::size_t line_end = static_cast<std::size_t>(newline - buffer_.begin());
            const std::span<char> line(buffer_.data() + begin_, line_end - begin_);
            consumed_ = line_end + 1 - begin_;
            begin_ = line_end + 1;
            return line;
        }
        scanned = end_ - begin_;  // offsets shift when fill() compacts
        if (!fill()) {
            // An unterminated last line is returned once; the call after it finds begin_ equal to
            // end_ and reports the end.
            if (end_ == begin_) {
                return std::nullopt;
            }
            const std::span<char> line(buffer_.data() + begin_, end_ - begin_);
            consumed_ = end_ - begin_;
            begin_ = end_;
            return line;
        }
        scanned = begin_ + scanned;
    }
}

}  // namespace kinfolio::cli
