#pragma once

#include <optional>
#include <string>

namespace kit {

enum class Idiom { Phone, Tablet };
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

inline bool isLandscape(Orientation o) { return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight; }

// Where the device is, as its location service reports it.
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    // Radius in metres; a negative value means the fix is invalid.
    double horizontalAccuracy = 0;
};

struct ScreenSize {
    double width = 0;
    double height = 0;
};

// What the platform said about the device. Everything is settable, for tests
// and the command line.
class Device {
public:
    static Device& current();
    static void resetCurrent();

    Idiom idiom = Idiom::Phone;
    Orientation orientation = Orientation::Portrait;
    std::string model = "iPhone";          // generic model name
    std::string machine = "x86_64";        // hardware machine name
    std::string systemName = "Linux";
    std::string systemVersion;             // uname release by default
    std::string localeIdentifier = "en_US";
    std::string timeZoneName = "UTC";      // IANA name
    int timeZoneOffsetSeconds = 0;         // with daylight saving
    // Text fields can show a view of their own (a date wheel, say) in place
    // of the keyboard. A presenter that draws no such views turns it off.
    bool customInputViews = true;
    // Picture sources the image picker can offer.
    bool hasCamera = false;
    bool hasPhotoLibrary = true;
    // The location service: off unless a position is given (there is no
    // receiver here); when on, every start of a location manager reports it.
    std::optional<GeoPosition> position;
    bool locationServicesEnabled() const { return position.has_value(); }

    bool isTablet() const { return idiom == Idiom::Tablet; }
    // Screen in points for the given or current orientation.
    ScreenSize screenSize(Orientation o) const;
    ScreenSize screenSize() const { return screenSize(orientation); }
};

}
