#pragma once

#include <chrono>
#include <cstddef>
#include <set>

// How fast the process's echo requests may leave, and how many may be awaited
// at once.
struct EchoLimits {
    std::chrono::nanoseconds interval;  // one request per interval on average...
    int burst;                          // ...after a burst of this many
    size_t maxInFlight;                 // requests sent and not yet answered or given up
    // How long a request given up unanswered still counts as in flight,
    // counted from when it left; zero: not at all.
    std::chrono::nanoseconds held;
};

// The pace of one ICMP socket's requests: a token bucket for the rate, and a
// count of those in flight. The caller counts the requests it awaits itself;
// this keeps those it gave up that still count.
class EchoPace {
public:
    using Clock = std::chrono::steady_clock;

    explicit EchoPace(const EchoLimits& limits, Clock::time_point now = Clock::now());

    const EchoLimits& limits() const { return m_limits; }
    // When the next request may leave while `awaited` requests are awaited:
    // now or later, or Clock::time_point::max() until one of them ends.
    Clock::time_point Next(Clock::time_point now, size_t awaited);
    // A request left at `now`.
    void Sent(Clock::time_point now);
    // A request that left at `sentAt` is given up unanswered at `now`.
    void GivenUp(Clock::time_point sentAt, Clock::time_point now);

private:
    double Tokens(Clock::time_point now) const;

    EchoLimits m_limits;
    double m_tokens;
    Clock::time_point m_refilled;
    std::multiset<Clock::time_point> m_held;  // when each given-up request stops counting
};
