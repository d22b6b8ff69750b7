// The main of every test program. ctest runs each program as one process and
// asks for failures only (--gtest_brief=1), so when a sanitizer ends the
// program mid-test, this names the test that was running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define CQ_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define CQ_TEST_SANITIZED 1
#endif
#endif

namespace {

void nameRunningTest()
{
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::fprintf(stderr, "[  CRASHED ] %s.%s\n", test->test_suite_name(), test->name());
    }
}

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
#ifdef CQ_TEST_SANITIZED
    __sanitizer_set_death_callback(nameRunningTest);
#else
    (void)nameRunningTest;
#endif
    return RUN_ALL_TESTS();
}
