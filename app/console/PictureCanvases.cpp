/*
 * Turns pictures into symbol canvases (lines of text) and caches them, most recently used first,
 * keyed by name, size, colours and the picture itself. A miss starts a std::thread that draws its
 * own copy of the wanted entry, then posts the lines back to the main loop's inbox. The post joins
 * that thread, fills the matching unready entry and marks the display, so a later call finds the
 * lines. A new canvas is not started while kMakingAtOnce entries are unready, and clear() bumps a
 * generation so that late arrivals match nothing.
 */
#include "console/PictureCanvases.h"

#include "console/SymbolCanvas.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Display.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace console {

namespace {

// A screenful or two of pictures: a list of avatars, an album's previews.
constexpr std::size_t kKept = 32;
// More would only slow each other down; the rest wait for the next frame.
constexpr int kMakingAtOnce = 2;

}

// The fields up to colours identify a canvas; ready and lines hold it once made; generation is the
// clear() count it was started under.
struct PictureCanvases::Entry {
    std::string name;
    // The picture, or its encoded bytes.
    std::optional<kit::Image> image;
    kit::Bytes encoded;
    int columns = 0;
    int rows = 0;
    PictureColours colours = PictureColours::None;
    bool ready = false;
    std::vector<TextLine> lines;
    std::uint64_t generation = 0;

    bool sameAs(const Entry& o) const
    {
        if (columns != o.columns || rows != o.rows || colours != o.colours || name != o.name || image.has_value() != o.image.has_value())
            return false;
        // An image entry never matches an encoded one: images match when they share pixels,
        // encoded pictures when their bytes are equal.
        return image ? image->sharesPixelsWith(*o.image) : encoded == o.encoded;
    }

    // On the worker: the picture alone is looked at.
    std::vector<TextLine> draw() const
    {
        if (image)
            return SymbolCanvas::draw(*image, columns, rows, colours);
        // Twice the cells' pixels is all a canvas uses.
        auto decoded = kit::Image::decode(encoded, {}, std::max(columns * 8, rows * 16));
        return decoded ? SymbolCanvas::draw(*decoded, columns, rows, colours) : std::vector<TextLine> {};
    }
};

struct PictureCanvases::State {
    // Most recently used first.
    std::list<Entry> entries;
    std::vector<std::thread> workers;
    std::uint64_t generation = 0;

    int making() const
    {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.ready; }));
    }

    // Runs on the main loop when a worker's post arrives; the worker has already posted, so the
    // join waits only for it to return, and erasing it keeps the list from growing.
    void joinFinished(std::thread::id id)
    {
        for (auto it = workers.begin(); it != workers.end(); ++it) {
            if (it->get_id() == id) {
                it->join();
                workers.erase(it);
                return;
            }
        }
    }
};

PictureCanvases& PictureCanvases::shared()
{
    static PictureCanvases canvases;
    return canvases;
}

PictureCanvases::PictureCanvases()
    : state_(std::make_shared<State>())
{
}

PictureCanvases::~PictureCanvases()
{
    for (auto& worker : state_->workers)
        worker.join();
}

const std::vector<TextLine>* PictureCanvases::canvasFor(const std::string& name, const kit::Image& image, int columns, int rows, PictureColours colours)
{
    Entry wanted;
    wanted.name = name;
    wanted.image = image;
    wanted.columns = columns;
    wanted.rows = rows;
    wanted.colours = colours;
    return find(wanted);
}

const std::vector<TextLine>* PictureCanvases::canvasFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, PictureColours colours)
{
    Entry wanted;
    wanted.name = name;
    wanted.encoded = encoded;
    wanted.columns = columns;
    wanted.rows = rows;
    wanted.colours = colours;
    return find(wanted);
}

const std::vector<TextLine>* PictureCanvases::find(const Entry& wanted)
{
    auto& entries = state_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->sameAs(wanted))
            continue;
        if (it != entries.begin())
            entries.splice(entries.begin(), entries, it);
        return entries.front().ready ? &entries.front().lines : nullptr;
    }
    // On a miss with two canvases already being made, nothing starts and null comes back; the
    // caller asks again on a later frame.
    if (state_->making() >= kMakingAtOnce)
        return nullptr;

    entries.push_front(wanted);
    entries.front().generation = state_->generation;
    // Evicts only while the last entry is ready, so an entry still being made is never dropped
    // here and the list may pass kKept meanwhile; for example, 33 entries with a ready last one
    // drop to 32.
    while (entries.size() > kKept && entries.back().ready)
        entries.pop_back();

    auto promise = kit::LoopInbox::promise(kit::RunLoop::main().inbox());
    std::weak_ptr<State> weak = state_;
    // The worker draws its own copy of the entry, so later splices, evictions or clear() do not
    // touch it.
    state_->workers.emplace_back([promise = std::move(promise), weak, job = entries.front()]() mutable {
        auto lines = job.draw();
        const auto worker = std::this_thread::get_id();
        promise.post([weak, job = std::move(job), worker, lines = std::move(lines)]() mutable {
            auto state = weak.lock();
            if (!state)
                return;
            state->joinFinished(worker);
            for (auto& entry : state->entries) {
                // The entry is matched by generation and content rather than position, since it
                // may have moved or, after clear(), be gone; the thread is joined above either
                // way.
                if (!entry.ready && entry.generation == job.generation && entry.sameAs(job)) {
                    entry.lines = std::move(lines);
                    entry.ready = true;
                    kit::Display::setNeeded();
                    break;
                }
            }
        });
    });
    return nullptr;
}

int PictureCanvases::makingCount() const
{
    return state_->making();
}

void PictureCanvases::clear()
{
    // Dropped entries are not waited for; their workers still run and are joined when their posts
    // arrive.
    ++state_->generation;
    state_->entries.clear();
}

}
