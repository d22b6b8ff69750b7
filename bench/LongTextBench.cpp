// Posts of 64 KB whose text does not break at blanks: a pasted dump (one
// unbroken word) and Japanese (no blanks between words), beside 64 KB of
// spaced words. One layout of each at 80 and 40 terminal columns, and at a
// phone's width in points: what matters is the ratio, each run within 3x of
// the spaced words (a layout that measures the rest of a word again at every
// cut grows with the square of the run). Then the redraw of a thread page
// holding the Japanese post: drawn again unchanged, it lays nothing out.
#include "PrivateHome.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"
#include "console/text/LaidTexts.h"
#include "console/text/StyledTextLines.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Window.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "support/PostRows.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr std::size_t kBytes = 64 * 1024;

enum class Kind { Spaced, Unbroken, Japanese };

std::string textOf(Kind kind)
{
    std::string out;
    switch (kind) {
    case Kind::Spaced: {
        const std::string words = "the harbour wall was dry by noon and the boats came in one by one ";
        while (out.size() < kBytes)
            out += words;
        break;
    }
    case Kind::Unbroken: {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; out.size() < kBytes; ++i)
            out += alphabet[(i * 7) % alphabet.size()];
        break;
    }
    case Kind::Japanese: {
        const std::string sentence = "日本語の文章では単語の間に空白を置かないので、長い段落はひとつの語として行の端で切られる。";
        while (out.size() < kBytes)
            out += sentence;
        break;
    }
    }
    return out;
}

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Spaced:
        return "spaced words";
    case Kind::Unbroken:
        return "unbroken word";
    case Kind::Japanese:
        return "Japanese";
    }
    return "";
}

// Terminal columns, or 0 for the phone's 290 points.
void BM_LongTextLayout(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    const std::string body = textOf(kind);
    auto text = cq::LKStyledText::textWithURLs(body, true);
    for (auto _ : state) {
        if (columns > 0) {
            benchmark::DoNotOptimize(console::StyledTextLines::lines(text->rootNode(), columns).size());
        } else {
            text->setNeedsLayout();
            text->setFont(kit::Font::system(14));
            text->setWidth(290);
            benchmark::DoNotOptimize(text->height());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.SetLabel(std::string(nameOf(kind)) + (columns > 0 ? ", " + std::to_string(columns) + " columns" : ", phone"));
}
BENCHMARK(BM_LongTextLayout)
    ->ArgsProduct({ { 0, 1, 2 }, { 80, 40, 0 } })
    ->Unit(benchmark::kMillisecond);

// A thread page with the Japanese post among others at 80 x 24, drawn again
// unchanged (a key that moved nothing, a clock's tick).
void BM_LongPostRedraw(benchmark::State& state)
{
    bench::usePrivateHome();
    std::vector<std::shared_ptr<kit::Object>> items;
    for (int n = 0; n < 5; ++n) {
        const std::string body = n == 2 ? textOf(Kind::Japanese) : "A short reply, number " + std::to_string(n) + ".";
        auto item = cq::PostTableItem::itemWithText("", cq::LKStyledText::textWithURLs(body, true), "Member " + std::to_string(n),
            kit::Value(2 + n), "Today 10:42", kit::Value(1), {}, {}, {}, 1000 + n);
        items.push_back(std::move(item));
    }
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setVariableHeightRows(true);
    screen->setDataSource(std::make_shared<cqtest::PostRows>(std::move(items)));
    auto window = std::make_shared<kit::Window>();
    kit::Window::setShared(window);
    window->makeKeyAndVisible();
    window->setRootViewController(kit::NavigationController::withRoot(screen));
    auto presenter = std::make_unique<console::Presenter>(window);
    presenter->setColumns(80);
    presenter->setViewportHeight(18);
    console::ConsoleActions(*presenter).lists().moveCursorTo(3);
    presenter->render();
    presenter->render();
    const int before = console::LaidTexts::shared().layoutCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(presenter->render().body.size());
    state.counters["layouts_per_redraw"]
        = benchmark::Counter(static_cast<double>(console::LaidTexts::shared().layoutCount() - before), benchmark::Counter::kAvgIterations);
    presenter.reset();
    screen.reset();
    kit::Window::resetShared();
    kit::RunLoop::resetMain();
    console::LaidTexts::shared().clear();
}
BENCHMARK(BM_LongPostRedraw)->Unit(benchmark::kMillisecond);

}
