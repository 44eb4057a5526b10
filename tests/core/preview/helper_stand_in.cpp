// A stand-in for kinfolio-preview that misbehaves as its first argument
// says, for the tests of the core's side of the helper. It first writes its
// process id to the file named by its second argument, so a test can tell
// whether the process is still there afterwards.
//   hang     never reads its input nor answers
//   crash    reads its input, then dies of SIGSEGV
//   garbage  reads its input, answers what is not an answer and exits 0
//   fails    reads its input, answers a picture and exits 3

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace {

void drain_input() {
    char buffer[64 * 1024];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

void answer(std::string_view text) {
    (void)!write(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::ofstream(argv[2]) << getpid() << "\n";
    const std::string_view mode = argv[1];
    if (mode == "hang") {
        while (true) {
            pause();
        }
    }
    drain_input();
    if (mode == "crash") {
        // Dies of the signal itself, not of a sanitizer's report of it.
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (mode == "garbage") {
        answer("ok 10 10 1\nthis is not a PNG");
        return 0;
    }
    if (mode == "fails") {
        answer(std::string("ok 1 1 1\n") + "\x89PNG\r\n\x1A\n");
        return 3;
    }
    return 2;
}
