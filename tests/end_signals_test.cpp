// The rule for the end signals as a table of events: which signal requests the end, which joins
// the end under way, and which ends the process at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "common/platform/end_signals.hpp"

namespace duver::platform {
namespace {

using namespace std::chrono_literals;
using Effect = SignalEffect;

// One signal of a case: its number, when it arrives counted from the first event, and the effect
// the rule must give it.
struct Arrival {
    int signal_number;
    std::chrono::milliseconds at;  // after the first event
    Effect expected;
};

// One event as a sequence of signals; with window_closed_first the end is already under way before
// the first signal arrives.
struct SignalsCase {
    const char* event;
    bool window_closed_first;  // a closed window or a lost display requested the end before
    std::vector<Arrival> arrivals;
};

constexpr Effect kRequests = Effect::RequestsEnd;
constexpr Effect kJoins = Effect::JoinsEnd;
constexpr Effect kAtOnce = Effect::EndsAtOnce;

// As the rows show, only a repeat of SIGINT or SIGTERM ends at once, and only when it comes at
// least 250 ms after the first of its kind; 249 ms still joins. SIGHUP and a different signal only
// join.
const SignalsCase kCases[] = {
    {"a logout: SIGTERM and SIGHUP together", false, {{SIGTERM, 0ms, kRequests}, {SIGHUP, 0ms, kJoins}}},
    {"a logout: SIGHUP and SIGTERM together", false, {{SIGHUP, 0ms, kRequests}, {SIGTERM, 0ms, kJoins}}},
    {"a closed terminal of a stopped job: SIGHUP, then SIGTERM", false,
     {{SIGHUP, 0ms, kRequests}, {SIGTERM, 1ms, kJoins}}},
    {"a closed terminal: SIGHUP twice at once", false, {{SIGHUP, 0ms, kRequests}, {SIGHUP, 1ms, kJoins}}},
    {"SIGHUP again and again, long apart", false,
     {{SIGHUP, 0ms, kRequests}, {SIGHUP, 400ms, kJoins}, {SIGHUP, 5000ms, kJoins}}},
    {"kill, then Ctrl+C", false, {{SIGTERM, 0ms, kRequests}, {SIGINT, 400ms, kJoins}}},
    {"kill, then Ctrl+C twice", false,
     {{SIGTERM, 0ms, kRequests}, {SIGINT, 400ms, kJoins}, {SIGINT, 800ms, kAtOnce}}},
    {"kill run again", false, {{SIGTERM, 0ms, kRequests}, {SIGTERM, 250ms, kAtOnce}}},
    {"Ctrl+C pressed again", false, {{SIGINT, 0ms, kRequests}, {SIGINT, 400ms, kAtOnce}}},
    {"SIGINT twice within a moment is one request", false,
     {{SIGINT, 0ms, kRequests}, {SIGINT, 249ms, kJoins}, {SIGINT, 250ms, kAtOnce}}},
    {"a hang-up between kill and kill", false,
     {{SIGTERM, 0ms, kRequests}, {SIGHUP, 100ms, kJoins}, {SIGTERM, 300ms, kAtOnce}}},
    {"the window closed, then Ctrl+C", true, {{SIGINT, 0ms, kJoins}}},
    {"the window closed, then Ctrl+C twice", true, {{SIGINT, 0ms, kJoins}, {SIGINT, 400ms, kAtOnce}}},
    {"the display lost, then SIGHUP", true, {{SIGHUP, 50ms, kJoins}}},
};

TEST(EndSignals, OnlyTheUsersOwnRepeatEndsAtOnce) {
    for (const SignalsCase& c : kCases) {
        SCOPED_TRACE(c.event);
        // A default time point as the start: only the offsets between arrivals matter to the rule.
        const SignalClock::time_point start{};
        // A fresh record per case, so no signal seen in one case counts as a repeat in the next.
        EndSignalsSeen seen;
        bool end_under_way = c.window_closed_first;
        for (const Arrival& arrival : c.arrivals) {
            SCOPED_TRACE(strsignal(arrival.signal_number));
            EXPECT_EQ(effect_of_signal(arrival.signal_number, end_under_way, start + arrival.at, seen),
                      arrival.expected);
            // Whatever effect a signal had, an end is under way from then on, so the next arrival
            // is judged against it.
            end_under_way = true;
        }
    }
}

}  // namespace
}  // namespace duver::platform
