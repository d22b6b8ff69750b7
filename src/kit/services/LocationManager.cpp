/*
 * Delivers one location fix, or a failure, to the delegate on a later turn of the main run loop
 * after startUpdatingLocation. Each start or stop bumps generation_, so a step posted before a
 * restart or stop sees a different generation and does nothing.
 */
#include "kit/services/LocationManager.h"

#include "kit/base/Device.h"
#include "kit/base/RunLoop.h"
#include "kit/base/WallClock.h"

namespace kit {

bool LocationManager::locationServicesEnabled()
{
    return Device::current().locationServicesEnabled();
}

void LocationManager::later(std::function<void(LocationManager&)> step)
{
    // A weak reference lets the manager be destroyed before the posted step runs; the step then
    // finds nothing and returns.
    std::weak_ptr<Object> weak = weak_from_this();
    const std::uint64_t generation = generation_;
    RunLoop::main().post([weak, generation, step = std::move(step)] {
        auto self = std::static_pointer_cast<LocationManager>(weak.lock());
        if (self && self->generation_ == generation && self->updating_) {
            step(*self);
        }
    });
}

void LocationManager::startUpdatingLocation()
{
    ++generation_;
    updating_ = true;
    // The position is read now, when updating starts, not when the posted step runs.
    const auto position = Device::current().position;
    if (!position) {
        later([](LocationManager& self) { self.fail("Location services are off."); });
        return;
    }
    later([position = *position](LocationManager& self) {
        self.deliver({ position.latitude, position.longitude, position.horizontalAccuracy, wallClockNow() });
    });
}

void LocationManager::stopUpdatingLocation()
{
    ++generation_;
    updating_ = false;
}

bool LocationManager::deliver(const Location& fix)
{
    if (!updating_) {
        return false;
    }
    // Keeps the manager alive while the delegate runs, in case the delegate drops the last other
    // reference to it.
    auto keep = shared_from_this();
    // The old fix is taken before last_ is replaced, so the delegate receives both; it is empty on
    // the first fix.
    const std::optional<Location> previous = last_;
    last_ = fix;
    if (auto d = delegate_.lock()) {
        d->locationManagerDidUpdateToLocation(*this, fix, previous);
    }
    return true;
}

bool LocationManager::fail(const std::string& description)
{
    if (!updating_) {
        return false;
    }
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) {
        d->locationManagerDidFailWithError(*this, description);
    }
    return true;
}

}
