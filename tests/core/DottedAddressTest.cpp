/*
 * Checks the lenient parser and writer of dotted addresses, then the strict IsDottedIPv4 test on
 * texts that readers could take in different ways.
 */
#include <gtest/gtest.h>

#include "app/DottedAddress.h"

struct DottedCase {
    const char* text;
    Octets octets;
};

TEST(DottedAddress, ParsesLenientlyAsTheExamplesShow) {
    // Each part wraps modulo 256 (300 gives 44, -1 gives 255), missing parts are 0, and parts past
    // the fourth are ignored. Characters that are not digits are skipped or end a part.
    const DottedCase cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}}, {"1.2.3", {1, 2, 3, 0}},
        {"300.1.1.1", {44, 1, 1, 1}},        {"-1.0.0.0", {255, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},         {"", {0, 0, 0, 0}},
        {" 10.+20.x.7y", {10, 20, 0, 7}},    {"99999999999.1.1.1", {99999999999 % 256, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDottedAddress(c.text), c.octets) << c.text;
    }
}

TEST(DottedAddress, WritesFourDecimalParts) {
    EXPECT_EQ(DottedText({10, 0, 0, 1}), "10.0.0.1");
    EXPECT_EQ(DottedText({255, 255, 255, 255}), "255.255.255.255");
    // Parts missing from the text are written as 0, so two parts still give four.
    EXPECT_EQ(DottedText(ParseDottedAddress("192.168")), "192.168.0.0");
}

// Only the form that the probe, libcurl and a comparison all read as the same
// four octets is a device's address: "011" is 11 to one reader and 9 to another.
TEST(DottedAddress, StrictFormHasNoLeadingZerosOrOtherSpellings) {
    const struct {
        const char* text;
        bool strict;
    } cases[] = {
        {"127.120.0.2", true},     {"0.0.0.0", true},
        {"255.255.255.255", true}, {"127.120.0.02", false},
        {"127.120.000.2", false},  {"127.120.0.011", false},
        {"127.1", false},          {"0x7f.0.0.1", false},
        {"256.0.0.1", false},      {"1.2.3.4.", false},
        {" 1.2.3.4", false},       {"+1.2.3.4", false},
        {"1.2.3.4\n", false},      {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDottedIPv4(c.text), c.strict) << c.text;
    }
}
