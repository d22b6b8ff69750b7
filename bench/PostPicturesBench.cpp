// A page of a photo thread in the terminal: 20 posts, each with a photo in
// its text, drawn at 120 x 40 with the photos' canvases made, beside the
// same page with the photos named (pictures in posts turned off). The
// first frame of the page, and a step of the cursor to the next post with
// the screen's lines drawn (the rows of pictures expanded where they show).
// What matters is the ratio: a step with pictures within 2x of one without.
#include "PrivateHome.h"

#include "console/input/ConsoleActions.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Bundle.h"
#include "kit/base/RunLoop.h"
#include "kit/image/Image.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Window.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "support/PostRows.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPosts = 20;
constexpr int kColumns = 120;
// The body of a 40-line terminal.
constexpr int kViewport = 34;

std::string photoAddress(int n)
{
    return "https://forum.example.com/images/photo-" + std::to_string(n) + ".png";
}

// 20 posts, each with a photo of its own between two paragraphs, every
// photo already loaded (in the image cache, as after a first look).
struct PhotoPage {
    explicit PhotoPage(bool pictures)
    {
        bench::usePrivateHome();
        console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
        console::PictureModes::setInlinePictures(pictures);
        if (auto packaged = kit::Image::fromFile(kit::Bundle::main().resourceDir() / "Loomkit.bundle" / "images" / "brokenImage.png"))
            for (int n = 0; n < kPosts; ++n)
                kit::ImageCache::shared().storeImage(packaged->resized(320 + n, 200), photoAddress(n));
        std::vector<std::shared_ptr<kit::Object>> items;
        for (int n = 0; n < kPosts; ++n) {
            const std::string html = "Evening light number " + std::to_string(n) + ", from the harbour wall, an hour after the rain.<br/>"
                + "<img src=\"" + photoAddress(n) + "\" width=\"320\" height=\"200\"/><br/>"
                + "Taken at f/8, 1/250 s. The colours came out better than I hoped; the <b>pier</b> lights had just come on.";
            auto item = cq::PostTableItem::itemWithText("", cq::LKStyledText::textFromXHTML(html, true, true, 7, {}, {}, {}, {}),
                "Member " + std::to_string(n % 7), kit::Value(2 + n % 7), "Today 10:42", kit::Value(1), {}, {}, {}, 1000 + n);
            item->setSeed(7);
            items.push_back(std::move(item));
        }
        screen = std::make_shared<kit::TableViewController>();
        screen->setVariableHeightRows(true);
        screen->setTitle("Sunset challenge");
        screen->setDataSource(std::make_shared<cqtest::PostRows>(std::move(items)));
        window = std::make_shared<kit::Window>();
        kit::Window::setShared(window);
        window->makeKeyAndVisible();
        window->setRootViewController(kit::NavigationController::withRoot(screen));
        presenter = makePresenter();
        // Every post's canvas made, as the loop would between frames.
        for (int row = 1; row <= kPosts; ++row) {
            console::ConsoleActions(*presenter).lists().moveCursorTo(row);
            for (int i = 0; i < 20 && (i == 0 || console::PictureCanvases::shared().makingCount() > 0 || kit::Display::isNeeded()); ++i) {
                presenter->render();
                kit::RunLoop::main().runUntilIdle();
            }
        }
        console::ConsoleActions(*presenter).lists().moveCursorTo(1);
        presenter->render();
    }

    // Rows of pictures drawn in the frame, for the label.
    static int pictureRows(const console::Frame& frame)
    {
        int rows = 0;
        for (const auto& line : frame.body)
            rows += line.holdsSymbols();
        return rows;
    }
    ~PhotoPage()
    {
        presenter.reset();
        screen.reset();
        kit::Window::resetShared();
        kit::RunLoop::resetMain();
        console::PictureCanvases::shared().clear();
        console::PictureModes::setCurrent({});
        console::PictureModes::setInlinePictures(true);
    }

    std::unique_ptr<console::Presenter> makePresenter() const
    {
        auto made = std::make_unique<console::Presenter>(window);
        made->setColumns(kColumns);
        made->setViewportHeight(kViewport);
        return made;
    }

    // The screen's lines as the console draws them: the rows of pictures
    // that show, in their colours.
    static std::size_t paint(const console::Frame& frame)
    {
        std::size_t spans = 0;
        for (const auto& line : frame.compose(kViewport + 4))
            spans += line.holdsSymbols() ? line.expanded().spans().size() : line.spans().size();
        return spans;
    }

    std::shared_ptr<kit::TableViewController> screen;
    std::shared_ptr<kit::Window> window;
    std::unique_ptr<console::Presenter> presenter;
};

// The page opened again: a new presenter's first frame, the canvases ready.
void BM_PhotoPageFirstFrame(benchmark::State& state)
{
    PhotoPage page(state.range(0) != 0);
    if (state.range(0) && PhotoPage::pictureRows(page.makePresenter()->render()) == 0) {
        state.SkipWithError("the pictures were not drawn");
        return;
    }
    for (auto _ : state) {
        auto presenter = page.makePresenter();
        benchmark::DoNotOptimize(PhotoPage::paint(presenter->render()));
    }
    state.SetLabel(state.range(0) ? "pictures" : "placeholders");
}
BENCHMARK(BM_PhotoPageFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// j on the page: the cursor to the next post, the frame, the screen's lines.
void BM_PhotoPageScrollStep(benchmark::State& state)
{
    PhotoPage page(state.range(0) != 0);
    console::ConsoleActions actions(*page.presenter);
    int row = 1;
    std::int64_t drawn = 0;
    for (auto _ : state) {
        row = row % kPosts + 1;
        actions.lists().moveCursorTo(row);
        const auto& frame = page.presenter->render();
        benchmark::DoNotOptimize(PhotoPage::paint(frame));
        drawn += PhotoPage::pictureRows(frame);
    }
    if (state.range(0) && drawn == 0)
        state.SkipWithError("the pictures were not drawn");
    state.counters["picture_rows"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) ? "pictures" : "placeholders");
}
BENCHMARK(BM_PhotoPageScrollStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}
