#include <gtest/gtest.h>

#include "common/CommandLine.h"
#include "run/Waves.h"

namespace {

std::vector<size_t> Ends(const char* steps, size_t devices) {
    return WaveEnds(ParseWaves(steps), devices);
}

}  // namespace

TEST(Waves, EachStepReachesFurtherIntoTheDevices) {
    struct Case {
        const char* steps;
        size_t devices;
        std::vector<size_t> ends;
    } cases[] = {
        {"1,10%,100%", 40, {1, 4, 40}},
        {"1,50%,100%", 6, {1, 3, 6}},
        {"1,10%,100%", 5, {1, 5}},    // a tenth of five adds nobody: no empty wave
        {"10%,100%", 5, {1, 5}},      // rounded up: a small run keeps its canary
        {"2,5", 10, {2, 5, 10}},      // the devices beyond the last step go last
        {"1,100%", 1, {1}},           // one device, one wave
        {"5", 3, {3}},                // more than there are
        {"1,10%", 0, {}},             // nothing to do
        {"12.5%,100%", 8, {1, 8}},    // an eighth of eight is one
        {"3,10%,100%", 20, {3, 20}},  // a step behind the one before adds nobody
        {"10%,5,100%", 20, {2, 5, 20}},  // a count beyond a percentage, in a small run
        {" 1 , 100% ", 4, {1, 4}},    // blanks around steps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ends(c.steps, c.devices), c.ends) << c.steps << " over " << c.devices;
    }
}

TEST(Waves, BadSpecsAreRefused) {
    for (const char* steps : {"", "0", "-1", "1,,100%", "0%", "101%", "ten", "1.5", "5%%", "nan%",
                              "inf%", "10,5", "50%,10%", "1,1,1", "10%,10%", "100%,1",
                              "100%,5", "10%,1", "1,10%,1"}) {
        EXPECT_THROW(ParseWaves(steps), UsageError) << steps;
    }
}
