#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <memory>

namespace kit {
class ViewController;
}

namespace cq {

// Makes the moderation forms for screens of other modules (the profile's ban
// button). The forms live with the thread screens, above those screens'
// modules, so the composition root installs the maker at start.
class ModerationOpener {
public:
    // Makes the ban form for the user that `user` names ("userid",
    // "username"), ready to push.
    using BanForm = std::function<std::shared_ptr<kit::ViewController>(kit::Value user)>;

    static void setBanForm(BanForm make);
    // Nothing when no maker is installed.
    static std::shared_ptr<kit::ViewController> banForm(kit::Value user);
};

}
