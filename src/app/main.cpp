// The process entry: the window (run()), or with --reminders the background
// mode that reminds of doses while no window runs (run_reminders()).

#include <string_view>

#include "app/reminders_mode.h"
#include "app/run.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--reminders")
        return kinfolio::app::run_reminders();
    kinfolio::app::run();
}
