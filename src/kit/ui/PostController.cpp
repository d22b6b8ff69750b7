#include "kit/ui/PostController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"

namespace kit {

PostController::PostController()
{
    // The token dies with the editor, so a bar button that outlives it does nothing.
    std::weak_ptr<char> alive = alive_;
    auto cancelItem = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Cancel);
    cancelItem->setAction([this, alive](BarButtonItem&) {
        if (!alive.expired()) cancel();
    });
    navigationItem().setLeftBarButtonItem(cancelItem);
    auto doneItem = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Done);
    doneItem->setAction([this, alive](BarButtonItem&) {
        if (!alive.expired()) post();
    });
    navigationItem().setRightBarButtonItem(doneItem);
}

void PostController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    textView_->setFrame(root->bounds());
    root->addSubview(textView_);
    setView(root);
}

void PostController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    textView_->becomeFirstResponder();
}

void PostController::post()
{
    auto keep = weak_from_this().lock();
    const std::string text = textView_->text();
    if (auto d = delegate_.lock()) d->postController(*this, text, result_);
    dismiss();
}

void PostController::cancel()
{
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->postControllerDidCancel(*this);
    dismiss();
}

void PostController::dismiss()
{
    textView_->resignFirstResponder();
    if (auto nav = navigationController(); nav && nav->presentingViewController()) {
        nav->dismissModalViewController(true);
    } else if (presentingViewController()) {
        dismissModalViewController(true);
    }
}

}
