#pragma once

#include <string>

namespace kit {

// Stand-in for the JumpTap ad network's client library: the program starts
// its ad service once at launch with its publisher id, and the ad widgets
// then load from it. Nothing leaves the machine; the start is recorded, for
// tests, and written to the debug log.
class JumpTapService {
public:
    static JumpTapService& shared();
    static void resetShared();

    // The library's "initialize the ad service" call, with its flag.
    void initializeAdService(bool enabled, std::string publisherId);
    bool isStarted() const { return started_; }
    bool isEnabled() const { return enabled_; }
    const std::string& publisherId() const { return publisherId_; }

private:
    bool started_ = false;
    bool enabled_ = false;
    std::string publisherId_;
};

}
