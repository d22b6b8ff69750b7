#include "console/pictures/FetchedPictures.h"

#include "kit/base/RunLoop.h"
#include "kit/base/SharedInstances.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/ImageRequest.h"

#include <list>
#include <optional>
#include <unordered_map>

namespace console {

namespace {

// A page or two of a photo thread at the size its boxes show the photos:
// going back shows them at once, and paging on keeps the heap where it is.
constexpr std::size_t kKeptBytes = 8u * 1024 * 1024;
// Pictures that failed or are still coming take no bytes: a cap on them too.
constexpr std::size_t kKeptEntries = 512;
// A picture that failed (a forum too busy for a moment) is asked for again
// when its box comes back on screen this long after: not while it stays,
// nor each time a page is turned past it.
constexpr double kRetryAfter = 10.0;

}

struct FetchedPictures::State : std::enable_shared_from_this<State> {
    struct Entry {
        std::string address;
        // The room it was fetched for, or is being fetched for.
        kit::ImageBox box;
        std::shared_ptr<kit::ImageRequest> request;
        std::optional<kit::Image> image;
        bool failed = false;
        // When it failed, and that it is to be asked for again at once.
        double failedAt = 0;
        bool retry = false;
        std::size_t bytes = 0;
        // The frame that last drew it or asked for it, and the one before.
        std::uint64_t frame = 0;
        std::uint64_t previousFrame = 0;
    };
    // Most recently used first.
    std::list<Entry> entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> byAddress;
    std::size_t bytes = 0;
    std::uint64_t frame = 1;

    Entry* find(const std::string& address)
    {
        auto it = byAddress.find(address);
        if (it == byAddress.end())
            return nullptr;
        entries.splice(entries.begin(), entries, it->second);
        touch(*it->second);
        return &*it->second;
    }

    void touch(Entry& entry)
    {
        if (entry.frame != frame) {
            entry.previousFrame = entry.frame;
            entry.frame = frame;
        }
    }

    // A failure counts until the box comes back on screen a while later
    // (a frame went by without it), or until the user asks again.
    bool failed(const Entry& entry) const
    {
        if (!entry.failed || entry.retry)
            return false;
        const std::uint64_t last = entry.frame == frame ? entry.previousFrame : entry.frame;
        const bool cameBack = last + 1 < frame;
        return !(cameBack && kit::RunLoop::main().now() - entry.failedAt >= kRetryAfter);
    }

    // Nothing to fetch: it is coming, cannot be had, or is as sharp as the
    // box asks (or as sharp as a fetch for that box gave).
    bool settled(const Entry& entry, kit::ImageBox box) const
    {
        return entry.request || failed(entry)
            || (entry.image && (entry.image->covers(box) || (box.width <= entry.box.width && box.height <= entry.box.height)));
    }

    void fetch(Entry& entry, kit::ImageBox box)
    {
        entry.box = box;
        entry.failed = false;
        entry.retry = false;
        std::weak_ptr<State> weak = weak_from_this();
        const std::string address = entry.address;
        entry.request = kit::ImageLoader::shared()->load(
            address,
            [weak, address](kit::ImageRequest& request) {
                if (auto state = weak.lock())
                    state->arrived(address, request);
            },
            box);
    }

    void arrived(const std::string& address, kit::ImageRequest& request)
    {
        auto it = byAddress.find(address);
        if (it == byAddress.end() || it->second->request.get() != &request)
            return;
        Entry& entry = *it->second;
        entry.request.reset();
        if (request.image()) {
            bytes -= entry.bytes;
            entry.image = request.image();
            entry.bytes = entry.image->byteCount();
            bytes += entry.bytes;
            entry.failed = false;
        } else if (!entry.image) {
            entry.failed = true;
            entry.failedAt = kit::RunLoop::main().now();
        }
        kit::Display::setNeeded();
        trim();
    }

    // The least recently used leave until the rest fit; none this frame
    // drew or asked for.
    void trim()
    {
        for (auto it = entries.end(); (bytes > kKeptBytes || entries.size() > kKeptEntries) && it != entries.begin();) {
            --it;
            if (it->frame == frame)
                continue;
            if (it->request)
                it->request->cancel();
            bytes -= it->bytes;
            byAddress.erase(it->address);
            it = entries.erase(it);
        }
    }

    void clear()
    {
        for (auto& entry : entries)
            if (entry.request)
                entry.request->cancel();
        entries.clear();
        byAddress.clear();
        bytes = 0;
    }
};

namespace {

class PictureWant : public LineWant {
public:
    PictureWant(std::string address, kit::ImageBox box)
        : address_(std::move(address))
        , box_(box)
    {
    }
    void ask() const override { FetchedPictures::shared().ask(address_, box_); }

private:
    std::string address_;
    kit::ImageBox box_;
};

}

FetchedPictures& FetchedPictures::shared()
{
    static FetchedPictures pictures;
    [[maybe_unused]] static const bool registered = kit::SharedInstances::add(kit::SharedInstances::Tier::Services, [] { shared().clear(); });
    return pictures;
}

FetchedPictures::FetchedPictures()
    : state_(std::make_shared<State>())
{
}

FetchedPictures::~FetchedPictures() = default;

const kit::Image* FetchedPictures::imageFor(const std::string& address, kit::ImageBox)
{
    if (address.empty())
        return nullptr;
    auto* entry = state_->find(address);
    return entry && entry->image ? &*entry->image : nullptr;
}

bool FetchedPictures::failed(const std::string& address) const
{
    auto it = state_->byAddress.find(address);
    return it != state_->byAddress.end() && state_->failed(*it->second);
}

bool FetchedPictures::loading(const std::string& address) const
{
    auto it = state_->byAddress.find(address);
    return it != state_->byAddress.end() && it->second->request;
}

std::shared_ptr<const LineWant> FetchedPictures::want(const std::string& address, kit::ImageBox box)
{
    if (address.empty())
        return nullptr;
    auto it = state_->byAddress.find(address);
    if (it != state_->byAddress.end() && state_->settled(*it->second, box))
        return nullptr;
    return std::make_shared<PictureWant>(address, box);
}

void FetchedPictures::ask(const std::string& address, kit::ImageBox box)
{
    if (address.empty())
        return;
    if (auto* entry = state_->find(address)) {
        if (!state_->settled(*entry, box))
            state_->fetch(*entry, box);
        return;
    }
    auto& entries = state_->entries;
    State::Entry entry;
    entry.address = address;
    entry.box = box;
    entry.frame = state_->frame;
    entries.push_front(std::move(entry));
    state_->byAddress[address] = entries.begin();
    state_->fetch(entries.front(), box);
    state_->trim();
}

void FetchedPictures::retryFailed()
{
    for (auto& entry : state_->entries)
        entry.retry = entry.failed;
}

void FetchedPictures::startFrame()
{
    ++state_->frame;
}

std::size_t FetchedPictures::byteCount() const
{
    return state_->bytes;
}

std::size_t FetchedPictures::count() const
{
    return state_->entries.size();
}

void FetchedPictures::clear()
{
    state_->clear();
}

}
