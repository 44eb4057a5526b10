/*
 * Has an attachment drawn by a child process over a socket pair that serves as the child's
 * standard input and output. One deadline, fixed before the start, covers sending the request,
 * reading the answer and waiting for the exit. The answer is parsed only after the stream has
 * ended and the child has exited with 0. Descriptor and Child clean up in their destructors, so
 * every early return closes the sockets and reaps the child.
 */
#include "preview/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <thread>

#include "preview/helper_protocol.h"

// Handed to posix_spawn, so the helper inherits this process's environment.
extern char** environ;

namespace kinfolio::preview {

namespace {

using Clock = std::chrono::steady_clock;

// The largest answer read: a PNG of a page drawn at most 1600 pixels a side
// is well under this.
constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    // A copy would close the same number twice, and by then it could belong to another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            close(fd_);
            // The mark lets a descriptor be closed early with reset() and its destructor then do
            // nothing.
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// A started helper: killed (if it still runs) and waited for when it goes
// out of scope, so that no process outlives the render.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        // wait_until() sets pid_ to -1 once the child is reaped. Without this test kill(-1) would
        // signal every process the caller may signal. The wait after the kill blocks until the
        // child is gone and repeats only when a signal interrupts it.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the process has ended by `deadline`; nothing
    // when it still runs then.
    std::optional<int> wait_until(Clock::time_point deadline) {
        while (true) {
            int status = 0;
            // WNOHANG returns at once, so the loop can watch the deadline. The child is asked
            // about before the clock, so one that has already ended is reported even when the
            // deadline has just passed.
            const pid_t ended = waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                pid_ = -1;
                return status;
            }
            if (ended < 0 && errno != EINTR) {
                pid_ = -1;  // not ours to wait for any more
                return std::nullopt;
            }
            if (Clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    pid_t pid_;
};

// Starts `helper` with `child_end` as its standard input and output; its
// other descriptors are closed.
std::optional<pid_t> spawn(const Helper& helper, int child_end) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    // The order matters: child_end must be duplicated before everything above standard error is
    // closed, which includes child_end itself. Standard error stays shared with this process.
    const bool prepared = posix_spawn_file_actions_adddup2(&actions, child_end, STDIN_FILENO) == 0 &&
                          posix_spawn_file_actions_adddup2(&actions, child_end, STDOUT_FILENO) == 0 &&
                          posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    const std::string program = helper.program.string();
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers but does not change the strings. They point into
    // program and helper.arguments, which both outlive the call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : helper.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, and takes the program as a
    // path without searching PATH.
    const bool started =
        prepared && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        return std::nullopt;
    }
    return pid;
}

// What is still to be sent: the header, then the file's bytes.
struct Outgoing {
    // These are views only, so the header and the file's bytes must stay alive until the exchange
    // ends.
    std::array<std::string_view, 2> parts;
    std::size_t part = 0;

    bool done() const { return part == parts.size(); }
    std::string_view next() const { return parts[part]; }
    // Needs a part still unsent, and `sent` no longer than it. With a 25-byte header and an empty
    // file, advance(25) empties part 0, skips the empty part 1 and leaves part at 2, which is
    // done().
    void advance(std::size_t sent) {
        parts[part].remove_prefix(sent);
        while (part < parts.size() && parts[part].empty()) {
            ++part;
        }
    }
};

// Answered means only that the helper closed its end; whether the text is usable is decided later.
enum class Exchange { Answered, TimedOut, Failed };

// Sends the request and reads the answer until the helper closes its end,
// both without blocking past `deadline`.
Exchange exchange(int fd, Outgoing& outgoing, std::string& answer, Clock::time_point deadline) {
    outgoing.advance(0);
    if (outgoing.done()) {
        // Ends the sending direction only. The helper reads its input to the end before drawing,
        // so without this both sides would wait until the deadline.
        shutdown(fd, SHUT_WR);
    }
    std::array<char, std::size_t{64} * 1024> buffer{};
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Exchange::TimedOut;
        }
        // Reading is watched even while sending, so a helper that writes early cannot leave both
        // sides stuck. POLLOUT is dropped once all is sent, since a writable socket would make
        // poll return at once and the loop spin.
        pollfd watched{
            .fd = fd, .events = static_cast<short>(POLLIN | (outgoing.done() ? 0 : POLLOUT)), .revents = 0};
        // The count was rounded down, so 4.7 ms left waits 5 ms rather than waking just short of
        // the deadline. The cap keeps the value within int; a longer wait goes round the loop
        // again.
        const int ready = poll(&watched, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 60'000)));
        if (ready < 0 && errno != EINTR) {
            return Exchange::Failed;
        }
        if (ready <= 0) {
            continue;
        }
        if ((watched.revents & POLLOUT) != 0 && !outgoing.done()) {
            const std::string_view piece = outgoing.next().substr(0, buffer.size());
            // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could
            // end this process. A short send is normal, and advance() keeps the rest.
            const ssize_t sent = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                outgoing.advance(static_cast<std::size_t>(sent));
                if (outgoing.done()) {
                    shutdown(fd, SHUT_WR);
                }
            } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return Exchange::Failed;  // the helper is gone before reading it all
            }
        }
        // Hang-ups and errors are also read through recv(), so data still buffered is collected
        // before the end is seen.
        if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got == 0) {
                return Exchange::Answered;
            }
            if (got > 0) {
                answer.append(buffer.data(), static_cast<std::size_t>(got));
                if (answer.size() > kMaxAnswerBytes) {
                    return Exchange::Failed;
                }
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return Exchange::Failed;
            }
        }
    }
}

}  // namespace

Result<Picture> render_in_helper(const Helper& helper, std::string_view bytes, std::string_view mime_type,
                                 int64_t page, const Limits& limits) {
    if (helper.program.empty()) {
        return no_preview("未找到预览程序");
    }
    const Clock::time_point deadline = Clock::now() + helper.deadline;
    std::array<int, 2> ends{};
    // The close-on-exec flag keeps both ends out of programs started by other threads; the
    // helper's duplicates do not carry it.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return no_preview("无法启动预览程序");
    }
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    const std::optional<pid_t> pid = spawn(helper, theirs.get());
    if (!pid) {
        return no_preview("无法启动预览程序");
    }
    Child child(*pid);
    // While this process held a copy of the helper's end, recv() would never report the end of the
    // stream.
    theirs.reset();

    const std::string header =
        request_header({.mime_type = std::string(mime_type), .page = page, .limits = limits});
    Outgoing outgoing{.parts = {header, bytes}};
    std::string answer;
    const Exchange exchanged = exchange(ours.get(), outgoing, answer, deadline);
    if (exchanged == Exchange::TimedOut) {
        return no_preview("预览超时");
    }
    const std::optional<int> status = child.wait_until(deadline);
    if (!status) {
        return no_preview("预览超时");
    }
    // A crash closes the stream too, so its end alone does not show that the answer is whole; a
    // child killed by a signal fails WIFEXITED.
    if (exchanged != Exchange::Answered || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return no_preview("预览程序异常退出");
    }
    return picture_of_answer(answer);
}

std::filesystem::path helper_beside(const std::filesystem::path& running_binary) {
    const std::filesystem::path folder = running_binary.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kHelperName, folder.parent_path() / "lib" / "kinfolio" / kHelperName}) {
        std::error_code error;
        // The error_code form makes a missing or unreadable candidate count as false instead of
        // throwing, and the search goes on.
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace kinfolio::preview
