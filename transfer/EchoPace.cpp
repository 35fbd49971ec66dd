/*
 * Limits the send rate with a token bucket that starts full and earns one token per interval, up
 * to burst. Given-up requests that still count are kept as the times they stop counting, and Next
 * weighs both limits.
 */
#include "transfer/EchoPace.h"

#include <algorithm>

EchoPace::EchoPace(const EchoLimits& limits, Clock::time_point now)
    : m_limits(limits), m_tokens(limits.burst), m_refilled(now) {}

double EchoPace::Tokens(Clock::time_point now) const {
    const double earned = std::chrono::duration<double>(now - m_refilled) /
                          std::chrono::duration<double>(m_limits.interval);
    return std::min<double>(m_limits.burst, m_tokens + earned);
}

EchoPace::Clock::time_point EchoPace::Next(Clock::time_point now, size_t awaited) {
    m_held.erase(m_held.begin(), m_held.upper_bound(now));
    if (awaited + m_held.size() >= m_limits.maxInFlight) {
        return m_held.empty() ? Clock::time_point::max() : *m_held.begin();
    }
    const double tokens = Tokens(now);
    if (tokens >= 1) {
        return now;
    }
    // Example: 0.4 tokens with a 25 us interval gives now plus 15 us, rounded up to the clock's
    // tick.
    return now + std::chrono::ceil<Clock::duration>((1 - tokens) * m_limits.interval);
}

void EchoPace::Sent(Clock::time_point now) {
    m_tokens = Tokens(now) - 1;
    m_refilled = now;
}

void EchoPace::GivenUp(Clock::time_point sentAt, Clock::time_point now) {
    // A request whose hold has already ended adds nothing.
    if (sentAt + m_limits.held > now) {
        m_held.insert(sentAt + m_limits.held);
    }
}
