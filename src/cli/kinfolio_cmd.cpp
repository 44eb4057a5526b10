// kinfolio-cmd: runs the app's command table from standard input.
//
//   kinfolio-cmd --db PATH
//
// Claims and opens (or creates) the database at PATH through the app's own
// start-up (startup/setup.h): owner-only files, the database's files
// checked, the instance lock, the read-only fallback. It starts locked, then
// reads one request per line, {"cmd": NAME, "args": {...}}, and writes one
// line per request: {"ok": RESULT} or {"error": TEXT}. Blank lines are
// skipped. Exits 0 at the end of input; a start-up failure is written to
// standard error with exit status 1, a wrong command line prints the usage
// with exit status 2. A database that a Mendora window has open is refused
// (status 1): the window holds it alone, any number of kinfolio-cmd runs may
// share it.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/line_reader.h"
#include "commands/dispatcher.h"
#include "startup/setup.h"

namespace {

constexpr std::string_view kUsage = "usage: kinfolio-cmd --db PATH\n";

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Writes the answer's line and flushes it. A result (an exported backup
// may be hundreds of megabytes) is written around its text, which is not
// copied. An error text that is not valid UTF-8 (a message carrying stored
// bytes) is written with U+FFFD in place of the bad bytes rather than
// ending the process.
void write_reply(const kinfolio::commands::Reply& reply) {
    if (reply.ok) {
        constexpr std::string_view kOpening = "{\"ok\":";
        std::fwrite(kOpening.data(), 1, kOpening.size(), stdout);
        std::fwrite(reply.body.data(), 1, reply.body.size(), stdout);
    } else {
        const std::string line =
            "{\"error\":" +
            nlohmann::json(reply.body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fwrite("}\n", 1, 2, stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--db") {
        std::cerr << kUsage;
        return 2;
    }

    const auto claimed = kinfolio::startup::claim_database_file(argv[2]);
    if (!claimed) {
        std::cerr << claimed.error().message << '\n';
        return 1;
    }
    const auto state = kinfolio::startup::open_app_state(claimed->database);
    if (!state) {
        std::cerr << state.error() << '\n';
        return 1;
    }

    kinfolio::cli::LineReader input(STDIN_FILENO);
    while (auto line = input.next_line()) {
        if (is_blank(*line)) {
            continue;
        }
        // The line is handed over (a large argument is read inside it) and
        // wiped once answered: it may carry a password.
        // Each answer is flushed at once: a caller that has read it may rely
        // on the command having finished.
        write_reply(kinfolio::commands::handle_request_taking_buffer(**state, *line));
    }
    return 0;
}
