/*
 * Presents a composer and keeps Send's state around its command. The composer and the tag of its
 * command in flight sit in a State held through a shared_ptr, and the hooks that install adds
 * capture it weakly, so they do nothing once this object is gone. sending or send disables Send,
 * and succeeded forgets the composer and dismisses it. failed, and every installed failure hook
 * for the tag, turn the composer's activity view off and forget the tag.
 */
#include "composer/ComposerHandOver.h"

#include "kit/base/Localization.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"

namespace cq {

ComposerHandOver::ComposerHandOver()
    : state_(std::make_shared<State>())
{
}

void ComposerHandOver::present(kit::ViewController& opener, const std::shared_ptr<kit::MessageController>& composer)
{
    state_->composer = composer;
    state_->mode.reset();
    auto nav = std::make_shared<kit::NavigationController>();
    nav->pushViewController(composer, false);
    opener.presentModalViewController(nav, true);
}

std::shared_ptr<kit::MessageController> ComposerHandOver::composer() const
{
    return state_->composer.lock();
}

void ComposerHandOver::sending(int mode)
{
    state_->mode = mode;
    auto composer = state_->composer.lock();
    if (!composer) {
        return;
    }
    // Only the right bar button is disabled, and only when there is one; the composer then
    // refreshes its own send command.
    if (const auto& send = composer->navigationItem().rightBarButtonItem()) {
        send->setEnabled(false);
    }
    composer->updateSendCommand();
}

std::shared_ptr<CQFormDataRequest> ComposerHandOver::send(ReplyHandler& replies, ReplyHandler::Command command,
    std::shared_ptr<CQFormDataRequest> request)
{
    sending(request->mode());
    auto sent = replies.sendCommand(std::move(command), std::move(request));
    // A null answer means the reply handler refused the command, so Send comes back at once.
    if (!sent) {
        failed();
    }
    return sent;
}

std::shared_ptr<CQFormDataRequest> ComposerHandOver::send(ReplyHandler& replies, ReplyHandler::Command command, std::string url,
    int mode, std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    auto request = CQFormDataRequest::requestWithURL(std::move(url));
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    return send(replies, std::move(command), std::move(request));
}

bool ComposerHandOver::succeeded()
{
    state_->mode.reset();
    auto composer = state_->composer.lock();
    if (!composer) {
        return false;
    }
    // The composer is forgotten before it is dismissed, so composer() answers null from here on
    // and a second succeeded() answers false.
    state_->composer.reset();
    composer->dismiss(true);
    return true;
}

void ComposerHandOver::failed()
{
    giveSendBack(state_);
}

void ComposerHandOver::giveSendBack(const std::shared_ptr<State>& state)
{
    state->mode.reset();
    if (auto composer = state->composer.lock()) {
        composer->showActivityView(false);
    }
}

void ComposerHandOver::install(ReplyHandler::Handling& handling, int mode)
{
    std::weak_ptr<State> weak = state_;
    auto after = [weak, mode](int tag) {
        // Acts only for the installed tag: installed with mode 4, a failing request tagged 2
        // leaves Send as it is, while one tagged 4 gives it back.
        if (auto state = weak.lock(); state && tag == mode) {
            giveSendBack(state);
        }
    };
    // Each hook keeps the one it replaces and runs it first, so the screen's own handling comes
    // before Send is given back.
    handling.afterErrorAlert = [after, previous = std::move(handling.afterErrorAlert)](CQFormDataRequest& request, const kit::Value& reply) {
        if (previous) {
            previous(request, reply);
        }
        after(request.mode());
    };
    // A forum password is asked for on the way in, not by a post: a code 54
    // to the composer's command is a refusal like any other, and the
    // screen's password road (a prompt, or leaving after a wrong one) is
    // not taken under the open composer. A screen without that road gets
    // the "Error" alert anyway.
    if (handling.passwordRequired) {
        // refused is afterErrorAlert as already wrapped above, so a code 54 to the composer's
        // command runs the earlier error hook and then gives Send back. Other tags keep the old
        // password road, and nothing is added when there was no password hook.
        handling.passwordRequired = [mode, refused = handling.afterErrorAlert, previous = std::move(handling.passwordRequired)](
                                        CQFormDataRequest& request, const kit::Value& reply) {
            if (request.mode() != mode) {
                previous(request, reply);
                return;
            }
            kit::AlertView::make(kit::localized("Error"), reply["message"].stringValue(), {}, kit::localized("OK"))->show();
            refused(request, reply);
        };
    }
    handling.afterParseErrorAlert = [after, previous = std::move(handling.afterParseErrorAlert)](CQFormDataRequest& request) {
        if (previous) {
            previous(request);
        }
        after(request.mode());
    };
    // A post the forum may have taken keeps Send disabled, and the text,
    // until the page that would show it has come.
    handling.afterUnknownOutcome = [after, previous = std::move(handling.afterUnknownOutcome)](CQFormDataRequest& request) {
        if (previous) {
            previous(request);
        }
        after(request.mode());
    };
    handling.afterConnectionErrorAlert = [after, previous = std::move(handling.afterConnectionErrorAlert)](
                                             CQFormDataRequest& request, const kit::HttpError& error) {
        if (previous) {
            previous(request, error);
        }
        after(request.mode());
    };
}

}
