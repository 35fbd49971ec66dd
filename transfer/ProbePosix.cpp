#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>

#include "transfer/EchoChannel.h"
#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait goes before it asks again whether to go on.
constexpr std::chrono::milliseconds kWaitSlice{50};

std::optional<in_addr_t> Destination(const QByteArray& address) {
    in_addr destination{};
    if (inet_pton(AF_INET, address.constData(), &destination) != 1 ||
        destination.s_addr == INADDR_BROADCAST) {
        return std::nullopt;
    }
    return destination.s_addr;
}

// The probes of one call in flight, in a fixed number of places, kept in the
// order they left: all wait the same time-out, so the first to leave is the
// first whose wait ends.
class Flights {
public:
    explicit Flights(size_t places) : m_probes(places), m_where(places) {
        for (size_t place = places; place > 0; --place) {
            m_free.push_back(place - 1);
        }
    }
    bool full() const { return m_free.empty(); }
    bool empty() const { return m_order.empty(); }
    EchoProbe& oldest() { return m_probes[m_order.front()]; }

    EchoProbe& Board() {
        const size_t place = m_free.back();
        m_free.pop_back();
        m_where[place] = m_order.insert(m_order.end(), place);
        return m_probes[place];
    }
    void Land(const EchoProbe& probe) {
        const auto place = static_cast<size_t>(&probe - m_probes.data());
        m_order.erase(m_where[place]);
        m_free.push_back(place);
    }

private:
    std::vector<EchoProbe> m_probes;
    std::vector<std::list<size_t>::iterator> m_where;
    std::list<size_t> m_order;
    std::vector<size_t> m_free;
};

}  // namespace

std::vector<EchoAnswer> PingHostsTimed(const std::vector<QByteArray>& addresses, int timeoutMs,
                                       const EchoWatch& watch) {
    std::vector<EchoAnswer> answers(addresses.size());
    if (std::none_of(addresses.begin(), addresses.end(),
                     [](const QByteArray& address) { return Destination(address).has_value(); })) {
        return answers;
    }
    EchoChannel channel;
    if (!channel.open()) {
        return answers;
    }
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    Flights flights(std::min(addresses.size(), channel.MaxInFlight()));
    std::vector<EchoProbe*> answered;
    const auto tell = [&](EchoProbe& probe) {
        answers[probe.index] = {
            true,
            std::chrono::duration<double, std::milli>(probe.answeredAt - probe.sentAt).count()};
        flights.Land(probe);
        if (watch.answered) {
            watch.answered(probe.index, answers[probe.index]);
        }
    };
    size_t next = 0;
    // Each request's wait starts when it leaves; requests keep leaving while
    // the earlier ones are awaited, as the pace allows.
    for (;;) {
        Clock::time_point now = Clock::now();
        while (!flights.empty() && flights.oldest().sentAt + timeout <= now) {
            EchoProbe& oldest = flights.oldest();
            // An answer read just now but not yet handed over counts if it
            // came in time.
            if (channel.GiveUp(oldest) || oldest.answeredAt > oldest.sentAt + timeout) {
                flights.Land(oldest);
            } else {
                tell(oldest);
            }
        }
        for (; next < addresses.size() && !flights.full(); ++next) {
            const std::optional<in_addr_t> destination = Destination(addresses[next]);
            if (!destination) {
                continue;
            }
            EchoProbe& probe = flights.Board();
            probe.address = *destination;
            probe.index = next;
            const EchoChannel::Sent sent = channel.Send(probe);
            if (sent != EchoChannel::Sent::Out) {
                flights.Land(probe);
            }
            if (sent == EchoChannel::Sent::NotYet) {
                break;
            }
        }
        if ((next == addresses.size() && flights.empty()) ||
            (watch.keepWaiting && !watch.keepWaiting())) {
            break;
        }
        now = Clock::now();
        Clock::time_point until = now + kWaitSlice;
        if (!flights.empty()) {
            until = std::min(until, flights.oldest().sentAt + timeout);
        }
        if (next < addresses.size() && !flights.full()) {
            until = std::min(until, channel.NextSend());
        }
        const bool waited = channel.Await(until, answered);
        for (EchoProbe* probe : answered) {
            tell(*probe);
        }
        if (!waited) {
            break;
        }
    }
    return answers;
}

bool CanPing() {
    // The socket the probes share where it is open, else a socket of its own.
    const EchoChannel channel;
    return channel.open();
}
