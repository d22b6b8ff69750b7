/*
 * Keeps one program-wide registry of the commands that are out, keyed by command and target, in a
 * map that each Claim shares weakly so that the claim's destructor frees its key. claim() refuses
 * a key already in the map, and the returned Claim erases it once its last shared pointer goes.
 * Watchers added by watch() are held weakly and pruned as new ones arrive, and ended() copies the
 * matching ones before calling them. The slot is cleared through the System tier of
 * SharedInstances, after which shared() makes a fresh registry.
 */
#include "core/CommandsInFlight.h"

#include "kit/base/SharedInstances.h"

#include <algorithm>

namespace cq {

namespace {

std::unique_ptr<CommandsInFlight>& commandsInFlightSlot()
{
    // Function-local, so the slot exists on first use whatever order static objects are
    // initialized in.
    static std::unique_ptr<CommandsInFlight> slot;
    return slot;
}

// Registers the slot's reset during static initialization; the flag itself is never read.
[[maybe_unused]] const bool kCommandsResetRegistered
    = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { commandsInFlightSlot().reset(); });

}

CommandsInFlight::Claim::Claim(std::weak_ptr<std::map<Key, std::string>> out, Key key)
    : out_(std::move(out))
    , key_(std::move(key))
{
}

CommandsInFlight::Claim::~Claim()
{
    // After a reset the lock fails and nothing is erased; otherwise the key can be claimed again.
    if (auto out = out_.lock())
        out->erase(key_);
}

CommandsInFlight& CommandsInFlight::shared()
{
    auto& slot = commandsInFlightSlot();
    if (!slot)
        slot = std::make_unique<CommandsInFlight>();
    return *slot;
}

std::shared_ptr<CommandsInFlight::Claim> CommandsInFlight::claim(Key key, std::string list)
{
    // emplace leaves an existing entry as it is and reports false, so a second claim on a key gets
    // null while the first lives, and the map keeps the first claim's list.
    if (!out_->emplace(key, std::move(list)).second)
        return nullptr;
    return std::make_shared<Claim>(out_, std::move(key));
}

bool CommandsInFlight::isOut(const Key& key) const
{
    return out_->count(key) > 0;
}

bool CommandsInFlight::isOutIn(const std::string& list) const
{
    // An empty list never matches, so commands claimed without a list are never counted here.
    return !list.empty() && std::any_of(out_->begin(), out_->end(), [&](const auto& out) { return out.second == list; });
}

void CommandsInFlight::keepLeft(std::shared_ptr<void> left)
{
    left_.push_back(std::move(left));
}

void CommandsInFlight::letGoLeft(const void* left)
{
    // Drops every kept entry at that address; the claim it holds goes once no other copy lives.
    std::erase_if(left_, [left](const auto& l) { return l.get() == left; });
}

std::shared_ptr<void> CommandsInFlight::watch(std::string list, const void* owner, Ended ended)
{
    auto watcher = std::make_shared<Watcher>(Watcher { std::move(list), owner, std::move(ended) });
    // Pruning on each new watch stops the vector from growing with tokens that were dropped.
    std::erase_if(watchers_, [](const auto& w) { return w.expired(); });
    watchers_.push_back(watcher);
    // The registry keeps only a weak pointer, so this token is the one strong reference and
    // dropping it ends the watch.
    return watcher;
}

void CommandsInFlight::ended(const std::string& list, const std::shared_ptr<Claim>& claim, const void* owner)
{
    if (list.empty() || !claim)
        return;
    // A watcher may reload, and so watch or stop watching, while it hears.
    std::vector<std::shared_ptr<Watcher>> hearing;
    for (const auto& weak : watchers_) {
        // The sender's own watchers are skipped; when the owner is null, every watcher of the list
        // with a non-null owner hears.
        if (auto watcher = weak.lock(); watcher && watcher->list == list && watcher->owner != owner)
            hearing.push_back(std::move(watcher));
    }
    for (const auto& watcher : hearing)
        watcher->ended(claim->key().command, claim);
}

}
