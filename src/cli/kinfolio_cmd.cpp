// kinfolio-cmd: runs the app's command table from standard input.
//
//   kinfolio-cmd --db PATH
//
// Opens (or creates) the database at PATH exactly as the app does, starts
// locked, then reads one request per line, {"cmd": NAME, "args": {...}},
// and writes one line per request: {"ok": RESULT} or {"error": TEXT}.
// Blank lines are skipped. Exits 0 at the end of input; a start-up failure
// is written to standard error with exit status 1, a wrong command line
// prints the usage with exit status 2. A database that a Mendora window has
// open is refused (status 1): the window holds it alone, any number of
// kinfolio-cmd runs may share it.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/line_reader.h"
#include "commands/app_state.h"
#include "commands/dispatcher.h"
#include "db/database.h"
#include "instance/database_lock.h"

namespace {

constexpr std::string_view kUsage = "usage: kinfolio-cmd --db PATH\n";

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// An error text that is not valid UTF-8 (a message carrying stored bytes)
// is written with U+FFFD in place of the bad bytes rather than ending the
// process.
std::string format_reply(const kinfolio::commands::Reply& reply) {
    if (reply.ok) {
        return "{\"ok\":" + reply.body + "}";
    }
    return "{\"error\":" +
           nlohmann::json(reply.body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--db") {
        std::cerr << kUsage;
        return 2;
    }

    using kinfolio::instance::DatabaseLock;
    const auto lock = DatabaseLock::acquire(argv[2], kinfolio::instance::LockMode::Shared);
    if (!lock) {
        if (lock.error().held_elsewhere) {
            std::cerr << "数据库正被 Mendora 窗口使用，请先关闭窗口: " << argv[2] << '\n';
        } else {
            std::cerr << "无法打开数据库: " << lock.error().message << '\n';
        }
        return 1;
    }

    auto database = kinfolio::Database::open(argv[2]);
    if (!database) {
        std::cerr << database.error().describe() << '\n';
        return 1;
    }
    // Safety copies go to "backups" beside the database, as the window's do.
    kinfolio::AppState state{std::move(*database), {}, kinfolio::SafetyCopies::beside(argv[2])};

    kinfolio::cli::LineReader input(STDIN_FILENO);
    while (const auto line = input.next_line()) {
        if (is_blank(std::string_view(line->data(), line->size()))) {
            continue;
        }
        // The line is wiped once answered: it may carry a password.
        const std::string answer =
            format_reply(kinfolio::commands::handle_request_and_wipe(state, *line)) + "\n";
        // Each answer is flushed at once: a caller that has read it may rely
        // on the command having finished.
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
