#pragma once

namespace kinfolio::app {

// `kinfolio --reminders`: the background mode that reminds of doses while
// no window runs. It opens no window and needs no password, and it never
// holds the database while idle:
//
// - It reads only what a reminder needs (the plans with reminders on, their
//   members' names, the recorded doses and the setting 通知中显示药名) from a
//   read-only connection opened for each check; it calls no command, so
//   nothing that needs the unlocked state.
// - One writer at a time: while a window holds the data directory (its
//   session-bus name, see instance_bus_name, is owned) the window shows the
//   reminders and this mode withdraws its notifications and stops
//   checking; when the window's name goes away it checks again from then
//   on (what came due meanwhile was the window's to show).
// - A notification's 已服用 or 跳过 is recorded under the instance lock,
//   taken without waiting and held only for that one write, so a window
//   that starts meanwhile finds it free a moment later.
// - One background mode per data directory: a second one exits at once.
//
// Returns the process's exit status: 0 when ended by SIGTERM or SIGINT or
// when another background mode already runs, 1 when there is no session
// bus or no data directory.
int run_reminders();

}  // namespace kinfolio::app
