// Post HTML to laid-out lines: the styled-text engine at a phone's width and
// at 120 terminal columns, against w3m rendering the same bodies as text,
// the memory that 1,000 laid-out posts hold, and one 1 MB body.
#include "PostCorpus.h"
#include "W3m.h"

#include "console/text/StyledTextLines.h"
#include "styledtext/LKStyledText.h"

#include "kit/base/Json.h"
#include "kit/ui/Font.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> bodies = bench::postCorpus();
    return bodies;
}

const kit::Value& imageMap()
{
    static const kit::Value map = *kit::Json::parse(bench::corpusImageMap());
    return map;
}

std::shared_ptr<cq::LKStyledText> parse(const std::string& body)
{
    return cq::LKStyledText::textFromXHTML(body, true, true, 1, imageMap(), "sub", "key", "https://forum.example.com");
}

// As the post cell does on a phone: 320 points less its margins.
std::shared_ptr<cq::LKStyledText> layOutPhone(const std::string& body)
{
    auto text = parse(body);
    if (text) {
        text->setFont(kit::Font::system(14));
        text->setWidth(290);
        benchmark::DoNotOptimize(text->height());
    }
    return text;
}

std::size_t layOutTerminal(const std::string& body)
{
    auto text = parse(body);
    if (!text) return 0;
    auto lines = console::StyledTextLines::lines(text->rootNode(), 120);
    benchmark::DoNotOptimize(lines.data());
    return lines.size();
}

// Posts per second (the corpus laid out in each iteration).
template<class LayOut>
void measurePosts(benchmark::State& state, LayOut layOut)
{
    for (auto _ : state)
        for (const auto& body : corpus()) layOut(body);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus().size()));
    state.SetLabel("posts");
}

void BM_PostsToLinesPhone(benchmark::State& state)
{
    measurePosts(state, layOutPhone);
}
BENCHMARK(BM_PostsToLinesPhone)->Unit(benchmark::kMillisecond);

void BM_PostsToLinesTerminal120(benchmark::State& state)
{
    measurePosts(state, layOutTerminal);
}
BENCHMARK(BM_PostsToLinesTerminal120)->Unit(benchmark::kMillisecond);

struct W3mFiles {
    std::filesystem::path folder;
    std::vector<std::string> posts;
    std::string joined;

    W3mFiles()
    {
        folder = std::filesystem::temp_directory_path() / ("cq-bench-w3m-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string all;
        for (std::size_t i = 0; i < corpus().size(); ++i) {
            auto path = folder / ("post" + std::to_string(i) + ".html");
            std::ofstream(path) << corpus()[i];
            posts.push_back(path.string());
            all += corpus()[i] + "\n<hr>\n";
        }
        joined = (folder / "all.html").string();
        std::ofstream(joined) << all;
    }
    ~W3mFiles() { std::filesystem::remove_all(folder); }
};

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The engine's own figures, measured beside w3m's in the same run: posts
// per second of wall time and of processor time.
std::pair<double, double> enginePostsPerSecond()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    int passes = 0;
    do {
        for (const auto& body : corpus()) layOutTerminal(body);
        ++passes;
    } while (Clock::now() - start < std::chrono::milliseconds(500));
    const double posts = passes * static_cast<double>(corpus().size());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return { posts / seconds, posts / (cpuSeconds(RUSAGE_SELF) - cpuStart) };
}

// On a loaded machine wall time wanders: the ratio of processor time
// (w3m's counted in its processes) is the steadier of the two.
void compareWithW3m(benchmark::State& state, bool perPost)
{
    const std::string program = bench::W3m::program();
    if (program.empty()) {
        state.SkipWithError("w3m is not installed (scripts/bench installs it)");
        return;
    }
    static const W3mFiles files;
    const auto [engine, engineCpu] = enginePostsPerSecond();
    std::size_t posts = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (perPost) {
            for (const auto& file : files.posts)
                if (!bench::W3m::run(program, file)) state.SkipWithError("w3m failed");
        } else if (!bench::W3m::run(program, files.joined)) {
            state.SkipWithError("w3m failed");
        }
        posts += corpus().size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double w3mRate = posts / seconds;
    const double w3mCpuRate = posts / std::max(1e-9, cpuSeconds(RUSAGE_CHILDREN) - cpuStart);
    state.counters["w3m_posts_per_s"] = w3mRate;
    state.counters["engine_posts_per_s"] = engine;
    state.counters["ratio"] = engine / w3mRate;
    state.counters["w3m_posts_per_cpu_s"] = w3mCpuRate;
    state.counters["engine_posts_per_cpu_s"] = engineCpu;
    state.counters["cpu_ratio"] = engineCpu / w3mCpuRate;
    state.SetItemsProcessed(static_cast<std::int64_t>(posts));
}

// w3m paying a process for each post, as a client calling it would.
void BM_W3mPerPost(benchmark::State& state)
{
    compareWithW3m(state, true);
}
BENCHMARK(BM_W3mPerPost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// w3m reading every post from one file: its renderer alone.
void BM_W3mOneFile(benchmark::State& state)
{
    compareWithW3m(state, false);
}
BENCHMARK(BM_W3mOneFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// What 1,000 laid-out posts hold (trees, layouts, texts), above what the
// process held before.
void BM_MemoryOf1000LaidOutPosts(benchmark::State& state)
{
    for (auto _ : state) {
        malloc_trim(0);
        const auto before = mallinfo2();
        std::vector<std::shared_ptr<cq::LKStyledText>> texts;
        texts.reserve(1000);
        for (std::size_t i = 0; i < 1000; ++i) texts.push_back(layOutPhone(corpus()[i % corpus().size()]));
        const auto after = mallinfo2();
        state.counters["heap_MB"] = (static_cast<double>(after.uordblks) - static_cast<double>(before.uordblks)) / 1e6;
        state.counters["arena_MB"] = (static_cast<double>(after.arena + after.hblkhd) - static_cast<double>(before.arena + before.hblkhd)) / 1e6;
    }
}
BENCHMARK(BM_MemoryOf1000LaidOutPosts)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1 MB body: no part of the engine may grow faster than the text.
void BM_OneMegabytePost(benchmark::State& state)
{
    static const std::string body = bench::hugePost(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(layOutPhone(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_OneMegabytePost)->Unit(benchmark::kMillisecond);

void BM_OneMegabytePostTerminal(benchmark::State& state)
{
    static const std::string body = bench::hugePost(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(layOutTerminal(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_OneMegabytePostTerminal)->Unit(benchmark::kMillisecond);

}
