/*
 * Runs the same URLPattern checks as the components test, but against URLs parsed by kit::URL, so
 * both parsers must feed match alike.
 */
#include "kit/ui/URLPattern.h"

#include "kit/base/URL.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

TEST(URLPatternTest, PatternsMatchTheirOwnShapeOnly)
{
    auto pattern = URLPattern::parse("lk://poll-12/(initWithThreadID:)");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->parameterName(), "initWithThreadID:");
    // The parenthesised part captures one path component, while scheme and host must match
    // exactly.
    EXPECT_EQ(pattern->match(*URL::parse("lk://poll-12/99")), "99");
    EXPECT_FALSE(pattern->match(*URL::parse("lk://poll-13/99")));
    EXPECT_FALSE(pattern->match(*URL::parse("lk://poll-12")));
    EXPECT_FALSE(pattern->match(*URL::parse("http://poll-12/99")));
    EXPECT_FALSE(URLPattern::parse("not a pattern"));
}

}
