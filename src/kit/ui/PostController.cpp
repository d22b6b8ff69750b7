/*
 * Sets up the post editor's Cancel and Done buttons, builds a full-screen view holding the text
 * view, and routes each button to a delegate call followed by the editor dismissing itself. The
 * buttons are created in the constructor but get their targets only in loadView, through
 * selfController. dismiss closes whichever modal presentation holds the editor.
 */
#include "kit/ui/PostController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"

namespace kit {

PostController::PostController()
{
    navigationItem().setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Cancel));
    navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Done));
}

void PostController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    // The root view fills the device screen, and the text view fills the root.
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    textView_->setFrame(root->bounds());
    root->addSubview(textView_);
    setView(root);
    // The buttons target the editor weakly, so one that outlives it does nothing.
    auto self = std::static_pointer_cast<PostController>(selfController());
    navigationItem().leftBarButtonItem()->setTarget(self, &PostController::cancel);
    navigationItem().rightBarButtonItem()->setTarget(self, &PostController::post);
}

void PostController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    textView_->becomeFirstResponder();
}

void PostController::post()
{
    // Keeps the editor alive through the delegate call and dismissal, either of which may drop its
    // last owner.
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
    // A navigation controller that was presented modally is dismissed as a whole; otherwise the
    // editor itself, if presented; an editor presented neither way stays.
    if (auto nav = navigationController(); nav && nav->presentingViewController()) {
        nav->dismissModalViewController(true);
    } else if (presentingViewController()) {
        dismissModalViewController(true);
    }
}

}
