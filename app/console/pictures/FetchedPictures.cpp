#include "console/pictures/FetchedPictures.h"

#include "kit/base/SharedInstances.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/ImageRequest.h"

#include <list>
#include <optional>

namespace console {

namespace {

// The pictures of a screenful or two of posts.
constexpr std::size_t kKept = 24;

}

struct FetchedPictures::State {
    struct Entry {
        std::string address;
        std::shared_ptr<kit::ImageRequest> request;
        std::optional<kit::Image> image;
        bool failed = false;
    };
    // Most recently asked first.
    std::list<Entry> entries;

    Entry* find(const std::string& address)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->address == address) {
                entries.splice(entries.begin(), entries, it);
                return &entries.front();
            }
        return nullptr;
    }
};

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

const kit::Image* FetchedPictures::imageFor(const std::string& address)
{
    if (address.empty())
        return nullptr;
    if (auto* entry = state_->find(address))
        return entry->image ? &*entry->image : nullptr;
    state_->entries.push_front({ address, nullptr, std::nullopt, false });
    while (state_->entries.size() > kKept) {
        if (auto& last = state_->entries.back(); last.request)
            last.request->cancel();
        state_->entries.pop_back();
    }
    std::weak_ptr<State> weak = state_;
    state_->entries.front().request = kit::ImageLoader::shared()->load(address, [weak, address](kit::ImageRequest& request) {
        auto state = weak.lock();
        if (!state)
            return;
        for (auto& entry : state->entries) {
            if (entry.address != address)
                continue;
            entry.request.reset();
            entry.image = request.image();
            entry.failed = !entry.image;
            kit::Display::setNeeded();
            break;
        }
    });
    return nullptr;
}

bool FetchedPictures::failed(const std::string& address) const
{
    for (const auto& entry : state_->entries)
        if (entry.address == address)
            return entry.failed;
    return false;
}

void FetchedPictures::clear()
{
    for (auto& entry : state_->entries)
        if (entry.request)
            entry.request->cancel();
    state_->entries.clear();
}

}
