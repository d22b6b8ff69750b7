/*
 * Holds one process-wide ban-form maker in a function-local static; banForm calls it, or gives
 * null while none is set.
 */
#include "core/ModerationOpener.h"

#include "kit/ui/ViewController.h"

#include <utility>

namespace cq {

namespace {

ModerationOpener::BanForm& banMaker()
{
    static ModerationOpener::BanForm make;
    return make;
}

}

void ModerationOpener::setBanForm(BanForm make)
{
    banMaker() = std::move(make);
}

std::shared_ptr<kit::ViewController> ModerationOpener::banForm(kit::Value user)
{
    if (!banMaker())
        return nullptr;
    return banMaker()(std::move(user));
}

}
