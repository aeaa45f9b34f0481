#include "common/platform/end_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace duver::platform {

namespace {

constexpr int kOutsideEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kBoxProcessOrphanedExitCode = 1;  // a box process whose program ended as it started

// Set once by hold_end_signals, before any other thread starts; only read afterwards.
sigset_t held_signals;         // the end signals this run takes; empty when all are ignored
sigset_t startup_signal_mask;  // the mask the program was started with
pid_t program_process = 0;

// The signal of the first end request; 0 while none came, or when the end came otherwise.
std::atomic<int> ending_signal{0};

// The end signals whose action is not "ignore" when the program starts. An ignored signal is
// left out: the system still queues a blocked signal that is ignored, and the waiting thread
// would take it as an end.
sigset_t outside_end_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : kOutsideEndSignals) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, signal_number);
    }
    return signals;
}

// SDL shows the Yes/No box in a process of its own, forked from the window's thread (the main
// thread, which lives as long as the process). That process is an ordinary one: it answers
// SIGINT, SIGTERM and SIGHUP as any process does, not with the program's blocked set, and the
// system ends it when its program ends, however that happens (also by SIGKILL), so that no box
// stays on the screen without its program. Runs in the child right after the fork: only calls
// that are safe there.
void on_child_process_start() {
    pthread_sigmask(SIG_SETMASK, &startup_signal_mask, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the request above: then nobody waits for this box.
    if (::getppid() != program_process) ::_exit(kBoxProcessOrphanedExitCode);
}

// Ends the process as the signal would have ended it: its own action again, and let through.
void end_as_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

void watch_signals(Run* run, std::function<void()> wake) {
    EndSignalsSeen seen;
    for (;;) {
        int signal_number = 0;
        if (sigwait(&held_signals, &signal_number) != 0) continue;
        const bool end_under_way = run->end_requested.load(std::memory_order_acquire);
        switch (effect_of_signal(signal_number, end_under_way, SignalClock::now(), seen)) {
        case SignalEffect::EndsAtOnce:
            end_as_signal(signal_number);
            break;
        case SignalEffect::JoinsEnd:
            break;
        case SignalEffect::RequestsEnd:
            ending_signal.store(signal_number, std::memory_order_release);
            run->request_end();
            wake();
            break;
        }
    }
}

}  // namespace

SignalEffect effect_of_signal(int signal_number, bool end_under_way, SignalClock::time_point now,
                              EndSignalsSeen& seen) {
    // Only SIGINT and SIGTERM come from a person; a hang-up never hurries an end.
    std::optional<SignalClock::time_point>* first_of_kind = nullptr;
    if (signal_number == SIGINT) first_of_kind = &seen.first_interrupt;
    if (signal_number == SIGTERM) first_of_kind = &seen.first_termination;
    if (first_of_kind) {
        if (first_of_kind->has_value() && now - **first_of_kind >= kOwnRepeat) return SignalEffect::EndsAtOnce;
        if (!first_of_kind->has_value()) *first_of_kind = now;
    }
    return end_under_way ? SignalEffect::JoinsEnd : SignalEffect::RequestsEnd;
}

void hold_end_signals() {
    held_signals = outside_end_signals();
    program_process = ::getpid();
    pthread_sigmask(SIG_BLOCK, &held_signals, &startup_signal_mask);
    pthread_atfork(nullptr, nullptr, on_child_process_start);
}

void watch_end_signals(Run& run, std::function<void()> wake) {
    if (sigisemptyset(&held_signals)) return;
    std::thread(watch_signals, &run, std::move(wake)).detach();
}

void end_process(int exit_code) {
    if (const int signal_number = ending_signal.load(std::memory_order_acquire); signal_number != 0)
        end_as_signal(signal_number);
    std::_Exit(exit_code);
}

}  // namespace duver::platform
