/*
 * Times the console's frames of one long list with Google Benchmark, at 1000, 10000 and 100000
 * rows. ListScreen builds a table of generated rows under a navigation root, sets the presenter's
 * size and renders once before timing starts.
 */
#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Display.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableSubtitleItem.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A window showing a list of `rows` two-line rows, drawn on a 120 x 40 terminal.
struct ListScreen {
    explicit ListScreen(int rows)
    {
        std::vector<std::shared_ptr<kit::Object>> items;
        items.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            items.push_back(kit::TableSubtitleItem::make("Thread " + std::to_string(i), "Started by member" + std::to_string(i % 97),
                "lk://threadTableView/" + std::to_string(i)));
        screen = std::make_shared<kit::TableViewController>();
        screen->setTitle("Threads");
        screen->setDataSource(kit::TableSectionedDataSource::make({ std::move(items) }, { "" }));
        window = std::make_shared<kit::Window>();
        // The window is made the shared one before the presenter is built over it; the destructor
        // undoes this.
        kit::Window::setShared(window);
        window->makeKeyAndVisible();
        window->setRootViewController(kit::NavigationController::withRoot(screen));
        presenter = std::make_unique<console::Presenter>(window);
        presenter->setColumns(120);
        presenter->setViewportHeight(34);
        presenter->render();
    }
    ~ListScreen()
    {
        // The presenter goes first, while the shared window and main loop are still in place; both
        // are then reset so the next case starts fresh.
        presenter.reset();
        kit::Window::resetShared();
        kit::RunLoop::resetMain();
    }

    std::shared_ptr<kit::TableViewController> screen;
    std::shared_ptr<kit::Window> window;
    std::unique_ptr<console::Presenter> presenter;
};

// One frame of a list that changed (a reply reloaded a row, say).
void BM_FrameOfAList(benchmark::State& state)
{
    ListScreen list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Marking a frame as needed before each pass gives renderIfNeeded a frame to draw every
        // time.
        kit::Display::setNeeded();
        benchmark::DoNotOptimize(list.presenter->renderIfNeeded());
    }
}
BENCHMARK(BM_FrameOfAList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A key press moving the cursor down, and the frame after it.
void BM_CursorStepThroughAList(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    ListScreen list(rows);
    console::ConsoleActions actions(*list.presenter);
    int row = 1;
    for (auto _ : state) {
        // Rows count from 1: with 1000 rows, row runs 2, 3, … 1000, then 1000 % 1000 + 1 = 1, so
        // the cursor wraps to the top and moves on each pass.
        row = row % rows + 1;
        actions.lists().moveCursorTo(row);
        list.presenter->renderIfNeeded();
    }
}
BENCHMARK(BM_CursorStepThroughAList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}
