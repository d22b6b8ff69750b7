/*
 * Shows, updates and removes a screen's load-failure notice: an error view with a retry action.
 * show() creates the view on first use and places it on the screen; a notice left on a different
 * screen is hidden first. showLoading() turns a shown notice into a loading message, and hide()
 * removes the view from wherever show() placed it.
 */
#include "core/LoadFailedNotice.h"

#include "kit/base/Localization.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/TableViewController.h"

namespace cq {

void LoadFailedNotice::show(kit::ViewController& screen, std::function<void()> retry)
{
    // Screens are compared by identity. A notice on another screen, or on one that is already
    // gone, is hidden before a new one is made.
    if (view_ && screen_.lock().get() != &screen) {
        hide();
    }
    if (!view_) {
        view_ = std::make_shared<kit::ErrorView>(std::string(), std::string());
        screen_ = std::static_pointer_cast<kit::ViewController>(screen.weak_from_this().lock());
        if (auto table = dynamic_cast<kit::TableViewController*>(&screen)) {
            table->setErrorView(view_);
        } else {
            auto root = screen.view();
            view_->setFrame(root->bounds());
            root->addSubview(view_);
        }
    }
    view_->setTitle(kit::localized("The page could not be loaded."));
    view_->setSubtitle(kit::localized("Pull down to try again."));
    view_->setRetry(std::move(retry));
}

void LoadFailedNotice::showLoading()
{
    if (!view_) {
        return;
    }
    // The retry is cleared while loading, so the notice cannot start a second load.
    view_->setRetry({});
    view_->setTitle(kit::localized("Loading..."));
    view_->setSubtitle({});
}

void LoadFailedNotice::hide()
{
    // Taking the view out first means shown() answers false from here on.
    auto view = std::move(view_);
    view_.reset();
    if (!view) {
        return;
    }
    view->setRetry({});
    auto screen = screen_.lock();
    screen_.reset();
    if (auto table = std::dynamic_pointer_cast<kit::TableViewController>(screen)) {
        // The table's error view is cleared only if it is still this notice's view; an error view
        // set by something else stays.
        if (table->errorView() == view) {
            table->setErrorView(nullptr);
        }
        return;
    }
    view->removeFromSuperview();
}

bool LoadFailedNotice::shown() const
{
    return view_ != nullptr;
}

}
