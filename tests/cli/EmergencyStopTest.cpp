/*
 * Unit tests of EmergencyStop and ParseFailureLimit. A limit, given as a count or as a percentage
 * of the devices, decides after how many failed devices the stop trips. A tripped stop explains
 * itself, no limit never trips, and malformed limits throw UsageError.
 */
#include <gtest/gtest.h>

#include "common/CommandLine.h"
#include "run/EmergencyStop.h"

TEST(EmergencyStop, TripsOnceMoreFailedThanTheLimitAllows) {
    struct Case {
        const char* limit;
        int devices;
        int failuresToTrip;
    } cases[] = {
        {"0", 10, 1},  {"1", 10, 2},  {"3", 10, 4}, {"10%", 10, 2},
        {"10%", 6, 1}, {"50%", 4, 3}, {"0%", 4, 1}, {"100%", 4, 0},  // 0: never
    };
    for (const Case& c : cases) {
        EmergencyStop stop(ParseFailureLimit(c.limit), c.devices);
        int tripped = 0;
        // Each pass reports one success and one failure, so tripped holds the failure count at
        // which Tripped first turns true. For example, limit 1 of 10 trips at failure 2. Zero
        // means it never tripped.
        for (int failure = 1; failure <= c.devices && !tripped; ++failure) {
            stop.Ended(false);  // successes never count
            stop.Ended(true);
            tripped = stop.Tripped() ? failure : 0;
        }
        EXPECT_EQ(tripped, c.failuresToTrip) << c.limit << " of " << c.devices;
    }
}

TEST(EmergencyStop, SaysWhyItTripped) {
    EmergencyStop stop(ParseFailureLimit("1"), 6);
    stop.Ended(true);
    EXPECT_TRUE(stop.Why().isEmpty());
    stop.Ended(true);
    EXPECT_EQ(stop.Why(), "2 of 6 devices failed, more than --max-failures 1 allows");
}

TEST(EmergencyStop, WithoutALimitNeverTrips) {
    EmergencyStop stop(std::nullopt, 3);
    for (int i = 0; i < 3; ++i) {
        stop.Ended(true);
    }
    EXPECT_FALSE(stop.Tripped());
}

TEST(EmergencyStop, BadLimitsAreRefused) {
    for (const char* limit : {"", "-1", "1.5", "101%", "-1%", "x", "nan%"}) {
        EXPECT_THROW(ParseFailureLimit(limit), UsageError) << limit;
    }
}
