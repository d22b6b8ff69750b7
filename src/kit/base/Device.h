#pragma once

#include <string>

namespace kit {

enum class Idiom { Phone, Tablet };
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

inline bool isLandscape(Orientation o) { return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight; }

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
    // Picture sources the image picker can offer.
    bool hasCamera = false;
    bool hasPhotoLibrary = true;

    bool isTablet() const { return idiom == Idiom::Tablet; }
    // Screen in points for the given or current orientation.
    ScreenSize screenSize(Orientation o) const;
    ScreenSize screenSize() const { return screenSize(orientation); }
};

}
