/*
 * Builds a description of the running system. It takes the machine and kernel release from uname,
 * and a locale from LC_ALL, LC_MESSAGES or LANG. The time zone name comes from TZ, /etc/timezone
 * or the /etc/localtime link, and the UTC offset is read for the current moment. current builds
 * the description once into a file-level pointer, and resetCurrent rebuilds it and is registered
 * with SharedInstances at the Base tier. screenSize derives a fixed size from the idiom and the
 * orientation.
 */
#include "kit/base/Device.h"

#include "kit/base/SharedInstances.h"
#include "kit/base/Text.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/utsname.h>

namespace kit {

namespace {

    // "de_DE.UTF-8@euro" -> "de_DE"; the C locale counts as unset.
    std::string localeFromEnvironment()
    {
        // The first variable that names a real locale wins. "C.UTF-8" trims to "C" and is skipped,
        // so the search moves on to the next variable and ends at en_US.
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* v = std::getenv(name);
            if (!v || !*v) {
                continue;
            }
            std::string id(v);
            id = id.substr(0, id.find_first_of(".@"));
            if (id.empty() || id == "C" || id == "POSIX") {
                continue;
            }
            return id;
        }
        return "en_US";
    }

    std::string zoneFromPath(const std::string& path)
    {
        auto pos = path.find("zoneinfo/");
        // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Berlin" gives
        // "Europe/Berlin".
        return pos == std::string::npos ? std::string() : path.substr(pos + 9);
    }

    std::string timeZoneFromSystem()
    {
        if (const char* tz = std::getenv("TZ"); tz && *tz) {
            std::string name(tz);
            if (name.front() == ':') {
                name.erase(0, 1);
            }
            // An absolute path is cut down to its zone name; a path with no zoneinfo part gives
            // UTC.
            if (name.front() == '/') {
                std::string zone = zoneFromPath(name);
                return zone.empty() ? "UTC" : zone;
            }
            // Any other value, such as a rule string, is returned as written.
            return name;
        }
        std::ifstream in("/etc/timezone");
        std::string line;
        if (in && std::getline(in, line)) {
            // Trailing spaces and carriage returns are trimmed, so a file written with Windows
            // line ends still yields a usable name.
            line = std::string(trim(line, " \r"));
            if (!line.empty()) {
                return line;
            }
        }
        std::error_code ec;
        auto target = std::filesystem::read_symlink("/etc/localtime", ec);
        if (!ec) {
            std::string zone = zoneFromPath(target.string());
            if (!zone.empty()) {
                return zone;
            }
        }
        return "UTC";
    }

    int offsetNow()
    {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        // tm_gmtoff is the offset east of UTC in seconds for the moment of the call, so it
        // includes daylight saving then in force; a failure gives 0.
        if (!::localtime_r(&now, &local)) {
            return 0;
        }
        return static_cast<int>(local.tm_gmtoff);
    }

    std::unique_ptr<Device> fromSystem()
    {
        auto d = std::make_unique<Device>();
        utsname u {};
        // If uname fails, machine and systemVersion keep their default values.
        if (::uname(&u) == 0) {
            d->machine = u.machine;
            d->systemVersion = u.release;
        }
        d->localeIdentifier = localeFromEnvironment();
        d->timeZoneName = timeZoneFromSystem();
        d->timeZoneOffsetSeconds = offsetNow();
        return d;
    }

    std::unique_ptr<Device> currentDevice;

}

Device& Device::current()
{
    if (!currentDevice) {
        currentDevice = fromSystem();
    }
    return *currentDevice;
}

void Device::resetCurrent()
{
    // In place, so references taken earlier see the fresh values.
    if (currentDevice) {
        *currentDevice = *fromSystem();
    } else {
        currentDevice = fromSystem();
    }
}

ScreenSize Device::screenSize(Orientation o) const
{
    // Fixed sizes: 768 by 1024 for a tablet and 320 by 480 for anything else. Landscape swaps
    // them, so a phone in landscape gives 480 by 320.
    ScreenSize portrait = idiom == Idiom::Tablet ? ScreenSize { 768, 1024 } : ScreenSize { 320, 480 };
    if (isLandscape(o)) {
        return ScreenSize { portrait.height, portrait.width };
    }
    return portrait;
}

namespace {
    // Registers resetCurrent with SharedInstances at the Base tier, next to the Bundle's own
    // reset.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { Device::resetCurrent(); });
}

}
