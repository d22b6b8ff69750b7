// The main of every test program. ctest runs each program as one process and
// asks for failures only (--gtest_brief=1), which hides "[ RUN ]": so whatever
// ends or stalls the program mid-test names the test that was running: a
// sanitizer's report (AddressSanitizer's and UndefinedBehaviorSanitizer's
// each), an abort (an exception that left a thread), a crash, an exit, and a
// test that runs past its time limit (CQ_TEST_TIME_LIMIT seconds, 0 for none).
// The watchdog stays until the program ends: a hang after the last test (a
// static object's destructor, an atexit handler) is named as the program's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <set>
#include <string>
#include <unistd.h>

// The sanitizers' own functions; absent from a build without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// Tests run well under a second; a test that runs for minutes waits on
// something that never comes. ctest's own limit (900 s) kills the program
// without a word.
constexpr unsigned defaultTimeLimitSeconds = 180;

// Written as a test starts and read by signal handlers, hence a plain buffer.
char runningName[1024];
// What the program does now: an exit is a fault only within a test; the end
// of the program is watched and named too.
enum class Phase { Idle, Test, End };
std::atomic<Phase> phase { Phase::Idle };
std::atomic<bool> testNamed { false };
unsigned timeLimitSeconds = defaultTimeLimitSeconds;
timer_t watchdog;
bool watchdogArmed = false;

void writeText(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// The program's own process: a child forked by a test (a death test) is not it.
pid_t programProcess = 0;

// Once per program, from any thread or signal handler.
void nameRunningTest(const char* mark, const char* why)
{
    if (::getpid() != programProcess || phase.load() == Phase::Idle || testNamed.exchange(true))
        return;
    writeText(mark);
    writeText(runningName);
    writeText(why);
    writeText("\n");
}

void printStack()
{
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
}

void onSanitizerDeath() { nameRunningTest("[  CRASHED ] ", ""); }

// An exit mid-test skips the tests after it: whatever its status, the program failed.
void onExit()
{
    if (::getpid() != programProcess || phase.load() != Phase::Test)
        return;
    nameRunningTest("[  CRASHED ] ", " (the program exited during the test)");
    std::fflush(nullptr);
    std::_Exit(1);
}

void onFatalSignal(int number)
{
    char why[64];
    std::snprintf(why, sizeof why, " (signal %d: %s)", number, sigabbrev_np(number) ? sigabbrev_np(number) : "?");
    if (::getpid() == programProcess && phase.load() != Phase::Idle && !testNamed) {
        nameRunningTest("[  CRASHED ] ", why);
        printStack();
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void onTimeLimit(int)
{
    char why[96];
    std::snprintf(why, sizeof why, " ran past its time limit of %u s (CQ_TEST_TIME_LIMIT); stopping here", timeLimitSeconds);
    nameRunningTest("[  TIMEOUT ] ", why);
    // The test's thread gets the signal: this is where it waits.
    printStack();
    std::abort();
}

// With GCC, each sanitizer's runtime is a library of its own with its own
// death callback, and the program's call reaches only the first: every loaded
// copy is told.
void registerDeathCallbacks()
{
    std::set<void*> setters;
    if (__sanitizer_set_death_callback)
        setters.insert(reinterpret_cast<void*>(&__sanitizer_set_death_callback));
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            void* object = ::dlopen(info->dlpi_name[0] ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
            if (!object)
                return 0;
            if (void* setter = ::dlsym(object, "__sanitizer_set_death_callback"))
                static_cast<std::set<void*>*>(data)->insert(setter);
            ::dlclose(object);
            return 0;
        },
        &setters);
    for (void* setter : setters)
        reinterpret_cast<void (*)(void (*)())>(setter)(onSanitizerDeath);
}

// A signal a sanitizer already handles (a segmentation fault) reaches its
// report and the death callback; an abort (an exception that left a thread)
// reaches this handler, which prints its stack.
void handleFatalSignals()
{
    for (int number : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL }) {
        struct sigaction current { };
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action { };
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        ::sigaction(number, &action, nullptr);
    }
}

// The limit's signal goes to the main thread, which runs the tests: the
// report's stack is then that of the test that hangs.
void startWatchdog()
{
    if (const char* limit = std::getenv("CQ_TEST_TIME_LIMIT"))
        timeLimitSeconds = static_cast<unsigned>(std::strtoul(limit, nullptr, 10));
    if (timeLimitSeconds == 0)
        return;
    const int number = SIGRTMIN + 1;
    struct sigaction action { };
    action.sa_handler = onTimeLimit;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    sigevent event { };
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = number;
    event._sigev_un._tid = ::gettid();
    watchdogArmed = ::timer_create(CLOCK_MONOTONIC, &event, &watchdog) == 0;
}

void setWatchdog(unsigned seconds)
{
    if (!watchdogArmed)
        return;
    itimerspec when { };
    when.it_value.tv_sec = seconds;
    ::timer_settime(watchdog, 0, &when, nullptr);
}

// A suite's SetUpTestSuite and TearDownTestSuite run between its tests'
// events: they are named by the suite.
class RunningTestRecorder : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { start(suite.name(), " (SetUpTestSuite)"); }

    void OnTestStart(const ::testing::TestInfo& test) override { start(test.test_suite_name(), (std::string(".") + test.name()).c_str()); }

    void OnTestEnd(const ::testing::TestInfo& test) override { start(test.test_suite_name(), " (TearDownTestSuite)"); }

    // What runs after a suite is the next one's set-up, in a moment, or the
    // program's end, which must not hang either.
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        start(suite.name(), " (the program's end after this suite: static objects' destructors, atexit handlers)", Phase::End);
    }

    static void start(const char* suite, const char* what, Phase next = Phase::Test)
    {
        phase = Phase::Idle;
        std::snprintf(runningName, sizeof runningName, "%s%s", suite, what);
        phase = next;
        setWatchdog(timeLimitSeconds);
    }
};

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    programProcess = ::getpid();
    registerDeathCallbacks();
    handleFatalSignals();
    std::atexit(onExit);
    std::at_quick_exit(onExit);
    startWatchdog();
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestRecorder);
    return RUN_ALL_TESTS();
}
