#include "core/CommandsInFlight.h"

#include "kit/base/SharedInstances.h"

namespace cq {

namespace {

std::unique_ptr<CommandsInFlight>& commandsInFlightSlot()
{
    static std::unique_ptr<CommandsInFlight> slot;
    return slot;
}

[[maybe_unused]] const bool kCommandsResetRegistered
    = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { commandsInFlightSlot().reset(); });

}

CommandsInFlight::Claim::Claim(std::weak_ptr<std::set<Key>> out, Key key)
    : out_(std::move(out))
    , key_(std::move(key))
{
}

CommandsInFlight::Claim::~Claim()
{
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

std::shared_ptr<CommandsInFlight::Claim> CommandsInFlight::claim(Key key)
{
    if (!out_->insert(key).second)
        return nullptr;
    return std::make_shared<Claim>(out_, std::move(key));
}

bool CommandsInFlight::isOut(const Key& key) const
{
    return out_->count(key) > 0;
}

void CommandsInFlight::keepLeft(std::shared_ptr<void> left)
{
    left_.push_back(std::move(left));
}

void CommandsInFlight::letGoLeft(const void* left)
{
    std::erase_if(left_, [left](const auto& l) { return l.get() == left; });
}

}
