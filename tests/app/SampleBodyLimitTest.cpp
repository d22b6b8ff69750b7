/*
 * Checks each verdict of SampleBodyLimit: a body within every limit is taken, and going past its
 * length, field count or time refuses it. Each case feeds a fresh Body from one shared limit, with
 * a clock the test moves by hand. After a refusal, every later take is refused too.
 */
#include "SampleBodyLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using sample::SampleBodyLimit;
using Verdict = SampleBodyLimit::Verdict;
using namespace std::chrono_literals;

TEST(SampleBodyLimitTest, ABodyIsRefusedOncePastItsLengthItsFieldsOrItsTime)
{
    std::chrono::steady_clock::time_point now {};
    // The clock reads `now`, so the cases advance time by adding to it rather than waiting.
    SampleBodyLimit limit({ .maxLength = 100, .largeLength = 100, .largeAtOnce = 1, .maxFields = 3, .maxTime = 10s },
        [&] { return now; });
    const struct {
        const char* name;
        std::function<bool(SampleBodyLimit::Body&)> feed;
        Verdict verdict;
    } cases[] = {
        { "at every limit", [&](auto& body) { now += 10s; return body.take(60) && body.take(40) && body.takeField() && body.takeField() && body.takeField(); },
            Verdict::Taken },
        { "a byte past its length", [](auto& body) { return body.take(60) && body.take(41); }, Verdict::TooLarge },
        { "a field past its fields", [](auto& body) { return body.takeField() && body.takeField() && body.takeField() && body.takeField(); },
            Verdict::TooManyFields },
        // Bytes that trickle in, never standing still, until the time is out.
        { "bytes after its time", [&](auto& body) { now += 6s; body.take(1); now += 5s; return body.take(1); }, Verdict::TooSlow },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleBodyLimit::Body body(limit, std::nullopt);
        EXPECT_EQ(c.feed(body), c.verdict == Verdict::Taken);
        EXPECT_EQ(body.verdict(), c.verdict);
        // Refused once, refused for good.
        if (c.verdict != Verdict::Taken) {
            // Even zero bytes are refused once a verdict is in.
            EXPECT_FALSE(body.take(0));
            EXPECT_EQ(body.verdict(), c.verdict);
        }
    }
}

}
