#pragma once

#include "kit/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

class LocationManager;

// One fix of the location service.
struct Location {
    double latitude = 0;
    double longitude = 0;
    // Radius in metres; negative when the fix is invalid.
    double horizontalAccuracy = 0;
    // When the fix was taken, in seconds since 1970.
    double timestamp = 0;
};

// Every call is optional; both arrive on the main loop.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // A new fix and the one reported before it, if any.
    virtual void locationManagerDidUpdateToLocation(LocationManager&, const Location& newLocation,
        const std::optional<Location>& oldLocation)
    {
        (void)newLocation, (void)oldLocation;
    }
    virtual void locationManagerDidFailWithError(LocationManager&, const std::string& description) { (void)description; }
};

// The platform's location service. There is no receiver here: the device's
// position (Device::position, given on the command line) is reported once
// soon after each start, and tests or the presenter feed further fixes with
// deliver() and fail(). Nothing reaches the delegate after a stop.
class LocationManager : public Object {
public:
    // The service's settings that mean "as precise as possible" and "every move".
    static constexpr double kAccuracyBest = -1;
    static constexpr double kDistanceFilterNone = -1;

    // Whether the user allows the service (Device::locationServicesEnabled).
    static bool locationServicesEnabled();

    std::weak_ptr<LocationManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    // With the service off the delegate hears a failure instead.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }
    // The last fix reported since the manager was made.
    const std::optional<Location>& location() const { return last_; }

    // A fix or a failure as the service reports it; refused (false) while
    // the manager is not updating.
    bool deliver(const Location& fix);
    bool fail(const std::string& description);

private:
    void later(std::function<void(LocationManager&)> step);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = 100;
    double distanceFilter_ = kDistanceFilterNone;
    bool updating_ = false;
    // Bumped by every start and stop, so a report scheduled before them is dropped.
    std::uint64_t generation_ = 0;
    std::optional<Location> last_;
};

}
