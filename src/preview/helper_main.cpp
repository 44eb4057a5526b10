// kinfolio-preview: draws one attachment for the core in a process of its
// own, so that a file on which the renderer hangs or crashes takes only this
// process down (the core kills it at its deadline). It reads one request
// (preview/helper_protocol.h) from its standard input to the end, writes the
// answer to its standard output and exits 0; 1 when the input cannot be
// read or the answer cannot be written.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "preview/helper_protocol.h"
#include "preview/renderer.h"

namespace {

// The whole standard input, or nothing when it cannot be read or is larger
// than a request may be.
std::optional<std::string> read_input() {
    std::string input;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            return input;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        input.append(buffer, static_cast<std::size_t>(got));
        if (input.size() > kinfolio::preview::kMaxRequestBytes) {
            return std::nullopt;
        }
    }
}

bool write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(STDOUT_FILENO, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

int main() {
    using namespace kinfolio::preview;
    const std::optional<std::string> input = read_input();
    if (!input) {
        return 1;
    }
    const auto request = read_request(*input);
    if (!request) {
        return write_all(answer_of(no_preview("请求无法读取"))) ? 0 : 1;
    }
    const std::string_view bytes = std::string_view(*input).substr(request->second);
    const auto picture = render(bytes, request->first.mime_type, request->first.page, request->first.limits);
    return write_all(answer_of(picture)) ? 0 : 1;
}
