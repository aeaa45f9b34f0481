// The end signals of a real run on POSIX: SIGINT (Ctrl+C in the terminal that started the
// program), SIGTERM (kill, a shutdown) and SIGHUP (that terminal closed, a logout). Each ends the
// run from outside like a closed window: the running statement is finished, the files are closed
// and unfinished outputs removed; then the process ends as the first request asked, after a
// signal as that signal ends a process.
//
// One event often sends several signals: a logout sends SIGTERM and SIGHUP, a closed terminal
// SIGHUP twice, or SIGHUP, SIGCONT and SIGTERM to a stopped job. They all join the end under way.
// Only the user's own repeat ends the process at once (Ctrl+C pressed again, kill run again), so
// that a write that never returns (a hung network share) cannot hold the program for ever.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "common/run.hpp"

namespace duver::platform {

using SignalClock = std::chrono::steady_clock;

// A SIGINT after a SIGINT, or a SIGTERM after a SIGTERM, at least this long after the first of its
// kind is a person asking again: the same signal sooner is the system's repeat of one request.
inline constexpr auto kOwnRepeat = std::chrono::milliseconds(250);

// What one end signal does to the run.
enum class SignalEffect {
    RequestsEnd,  // the first request: the run ends like a closed window, then as this signal
    JoinsEnd,     // part of the end under way, which still waits for the running statement
    EndsAtOnce,   // the user's own repeat: the process ends now, as this signal
};

// The signals of the end under way: when its first SIGINT and its first SIGTERM came.
struct EndSignalsSeen {
    std::optional<SignalClock::time_point> first_interrupt;
    std::optional<SignalClock::time_point> first_termination;
};

// The rule for a signal that comes at now; end_under_way when an end was requested already (by a
// signal, a closed window or a lost display). Notes the signal in seen.
SignalEffect effect_of_signal(int signal_number, bool end_under_way, SignalClock::time_point now,
                              EndSignalsSeen& seen);

// Before any other thread of the program starts: blocks the end signals in this thread and every
// later one, so that none ends the process before its files are closed. A signal inherited as
// "ignore" (nohup, a script's background job) is left as it is and stays ignored. A process
// forked from the program (SDL's Yes/No box) starts with the signals as the program got them and
// ends when the program ends, however that happens.
void hold_end_signals();

// Starts the thread that turns the held signals into end requests of the run; wake is called
// after a request, for a routine that waits a moment for a key. No thread when all are ignored.
void watch_end_signals(Run& run, std::function<void()> wake);

// Ends the process once the run's end is done: as the signal of the first request when a signal
// made it, else with the exit code.
[[noreturn]] void end_process(int exit_code);

}  // namespace duver::platform
