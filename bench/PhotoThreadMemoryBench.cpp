// The memory of paging a photo thread in the terminal: 120 posts, 15 a page
// (8 pages), each post with a photo of its own, 1600 x 1200, behind a
// 160-pixel thumbnail, as the plug-ins send them, at 120 x 40. Every post of
// every page is brought under the cursor and what the screen shows is drawn
// as the console draws it (the pictures fetched from a forum on the loop,
// decoded and made into symbols or a protocol's pictures on the workers),
// then the next page. The heap is read after each post (malloc's bytes in
// use, mapped blocks included).
//
// Counters: peak_MB, the most the heap held; opened_MB, before the thread
// opened; pageN_MB after each page, whose last ones say whether it still
// grows once the first pages are seen.
// One run for each picture setting: the phone's and the tablet's pictures in
// symbols, and with pictures in posts turned off; sixels and kitty's.
#include "PrivateHome.h"

#include "console/input/BodyViewport.h"
#include "console/input/ConsoleActions.h"
#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"
#include "console/text/LaidTexts.h"

#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/RunLoop.h"
#include "kit/image/Image.h"
#include "kit/net/Transport.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Window.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "support/PostRows.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPosts = 120;
constexpr int kPerPage = 15;
constexpr int kColumns = 120;
constexpr int kLines = 40;

double heapMB()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::string photo(int n)
{
    return "https://forum.example.com/attachments/" + std::to_string(n) + ".jpg";
}

std::string thumbnail(int n)
{
    return "https://forum.example.com/attachments/" + std::to_string(n) + "-thumb.jpg";
}

// The forum: every photo's and thumbnail's bytes on the next pass of the loop.
class PhotoForum : public kit::Transport {
public:
    PhotoForum()
    {
        const auto packaged = kit::Image::fromFile(kit::Bundle::main().resourceDir() / "Loomkit.bundle" / "images" / "brokenImage.png");
        if (!packaged)
            return;
        full_ = packaged->resized(1600, 1200).jpegData(0.85).value_or(kit::Bytes {});
        small_ = packaged->resized(160, 120).jpegData(0.85).value_or(kit::Bytes {});
    }
    bool ready() const { return !full_.empty() && !small_.empty(); }

    TaskId start(kit::TransportRequest request, kit::TransportHandlers handlers) override
    {
        const TaskId id = next_++;
        const bool small = request.url.ends_with("-thumb.jpg");
        pending_[id] = handlers.done;
        kit::RunLoop::main().post([this, id, small, url = request.url] {
            auto it = pending_.find(id);
            if (it == pending_.end())
                return;
            auto done = std::move(it->second);
            pending_.erase(it);
            done(kit::TransportResult::of(kit::HttpReply(200, { { "Content-Type", "image/jpeg" } }, small ? small_ : full_, url)));
        });
        return id;
    }
    void cancel(TaskId task) override { pending_.erase(task); }
    kit::TransportResult perform(const kit::TransportRequest&) override { return kit::TransportResult::of(kit::HttpError::connectionFailure("no", false)); }

private:
    kit::Bytes full_;
    kit::Bytes small_;
    std::map<TaskId, std::function<void(kit::TransportResult)>> pending_;
    TaskId next_ = 1;
};

std::vector<std::shared_ptr<kit::Object>> page(int number)
{
    std::vector<std::shared_ptr<kit::Object>> items;
    for (int n = number * kPerPage; n < (number + 1) * kPerPage && n < kPosts; ++n) {
        const std::string html = "Day " + std::to_string(n) + " at the harbour, the light just right.<br/>"
            + "<img src=\"" + photo(n) + "\" width=\"1600\" height=\"1200\"/><br/>" + "Shot at f/8 from the old pier; more to come.";
        const kit::Value images(kit::Array { kit::Dictionary { { "img", photo(n) }, { "tmb", thumbnail(n) } } });
        auto item = cq::PostTableItem::itemWithText("", cq::LKStyledText::textFromXHTML(html, true, true, 7, images, {}, {}, {}),
            "Member " + std::to_string(n % 9), kit::Value(2 + n % 9), "Today 10:42", kit::Value(1), {}, {}, {}, 1000 + n);
        item->setSeed(7);
        items.push_back(std::move(item));
    }
    return items;
}

enum class Setting { Off, Symbols, Sixels, Kitty };

void BM_PhotoThreadPagingMemory(benchmark::State& state)
{
    bench::usePrivateHome();
    const auto setting = static_cast<Setting>(state.range(0));
    const bool tablet = state.range(1) != 0;
    auto forum = std::make_shared<PhotoForum>();
    if (!forum->ready()) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    for (auto _ : state) {
        kit::Device::current().idiom = tablet ? kit::Idiom::Tablet : kit::Idiom::Phone;
        console::PictureModes::setInlinePictures(setting != Setting::Off);
        switch (setting) {
        case Setting::Off:
        case Setting::Symbols:
            console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
            break;
        case Setting::Sixels:
            console::PictureModes::setCurrent({ console::PictureOutput::Sixels, console::PictureColours::Palette, 10, 20 });
            break;
        case Setting::Kitty:
            console::PictureModes::setCurrent({ console::PictureOutput::Kitty, console::PictureColours::Direct, 10, 20 });
            break;
        }
        auto loader = kit::ImageLoader::shared();
        loader->setTransport(forum);
        // As the start-up does: no cap on a picture's bytes.
        loader->setMaxContentLength(0);
        kit::ImageCache::shared().removeAll();
        malloc_trim(0);
        const double opened = heapMB();
        double peak = opened;

        auto screen = std::make_shared<kit::TableViewController>();
        screen->setVariableHeightRows(true);
        screen->setTitle("Photo of the week");
        auto window = std::make_shared<kit::Window>();
        kit::Window::setShared(window);
        window->makeKeyAndVisible();
        window->setRootViewController(kit::NavigationController::withRoot(screen));
        auto presenter = std::make_unique<console::Presenter>(window);
        presenter->setColumns(kColumns);
        presenter->setViewportHeight(kLines - 6);
        console::ConsoleActions actions(*presenter);
        console::BodyViewport viewport(actions);
        std::size_t painted = 0;

        for (int p = 0; p * kPerPage < kPosts; ++p) {
            screen->setDataSource(std::make_shared<cqtest::PostRows>(page(p)));
            screen->tableView()->reloadData();
            presenter->render();
            for (int row = 1; row <= kPerPage; ++row) {
                actions.lists().moveCursorTo(row);
                // Drawn as the console draws, until nothing more comes.
                for (int i = 0; i < 60; ++i) {
                    const auto& frame = presenter->render();
                    for (const auto& line : viewport.compose(frame, kLines - 2))
                        painted += line.holdsSymbols() ? line.expanded().spans().size() : line.spans().size();
                    presenter->showLines(viewport.top(), viewport.shown());
                    kit::RunLoop::main().runUntilIdle();
                    if (!kit::Display::take())
                        break;
                }
                peak = std::max(peak, heapMB());
            }
            state.counters["page" + std::to_string(p + 1) + "_MB"] = heapMB();
        }
        benchmark::DoNotOptimize(painted);

        presenter.reset();
        screen.reset();
        kit::Window::resetShared();
        window.reset();
        kit::RunLoop::resetMain();
        console::PictureCanvases::shared().clear();
        console::FetchedPictures::shared().clear();
        console::LaidTexts::shared().clear();
        kit::ImageLoader::resetShared();
        kit::ImageCache::shared().removeAll();
        console::PictureModes::setCurrent({});
        console::PictureModes::setInlinePictures(true);
        kit::Device::current().idiom = kit::Idiom::Phone;

        state.counters["peak_MB"] = peak;
        state.counters["opened_MB"] = opened;
    }
    static const char* const names[] = { "pictures off", "symbols", "sixels", "kitty" };
    state.SetLabel(std::string(names[state.range(0)]) + (tablet ? ", tablet" : ", phone"));
}
BENCHMARK(BM_PhotoThreadPagingMemory)
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Args({ 2, 0 })
    ->Args({ 2, 1 })
    ->Args({ 3, 1 })
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}
