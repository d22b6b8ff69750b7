#include "kit/base/NotificationCenter.h"

#include "kit/base/SharedInstances.h"

#include <algorithm>

namespace kit {

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(std::move(other.center_))
    , id_(other.id_)
{
    other.id_ = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        reset();
        center_ = std::move(other.center_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

ObserverToken::~ObserverToken()
{
    reset();
}

void ObserverToken::reset()
{
    if (id_ != 0) {
        if (auto center = center_.lock()) {
            center->remove(id_);
        }
        id_ = 0;
    }
    center_.reset();
}

namespace {

    std::shared_ptr<NotificationCenter>& defaultSlot()
    {
        static std::shared_ptr<NotificationCenter> slot;
        return slot;
    }

}

NotificationCenter& NotificationCenter::defaultCenter()
{
    auto& slot = defaultSlot();
    if (!slot) {
        slot = std::make_shared<NotificationCenter>();
    }
    return *slot;
}

void NotificationCenter::resetDefault()
{
    std::shared_ptr<NotificationCenter> old;
    {
        old = std::move(defaultSlot());
        defaultSlot() = std::make_shared<NotificationCenter>();
    }
}

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler)
{
    std::uint64_t id = nextId_++;
    entries_.push_back(Entry { id, std::move(name), std::make_shared<Handler>(std::move(handler)) });
    return ObserverToken(weak_from_this(), id);
}

void NotificationCenter::remove(std::uint64_t id)
{
    std::shared_ptr<Handler> dropped;
    {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) {
            return;
        }
        dropped = std::move(it->handler);
        entries_.erase(it);
    }
    // The handler's captures are released here, once the list is consistent.
}

void NotificationCenter::post(const std::string& name, Value object, Value userInfo)
{
    // The observers registered when the post began, in order. Each is looked
    // up again before its call, so one removed by an earlier handler is
    // skipped, and one added during the delivery waits for the next post.
    std::vector<std::uint64_t> ids;
    {
        for (const auto& e : entries_) {
            if (e.name == name) {
                ids.push_back(e.id);
            }
        }
    }
    if (ids.empty()) {
        return;
    }
    // Handlers may destroy the center's last owner (a test resetting the
    // default center); keep it alive for the delivery.
    auto self = weak_from_this().lock();
    const Notification note { name, std::move(object), std::move(userInfo) };
    for (std::uint64_t id : ids) {
        std::shared_ptr<Handler> handler;
        {
            auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
            if (it == entries_.end()) {
                continue;
            }
            handler = it->handler;
        }
        if (handler && *handler) {
            (*handler)(note);
        }
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const
{
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&name](const Entry& e) { return e.name == name; }));
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { NotificationCenter::resetDefault(); });
}

}
