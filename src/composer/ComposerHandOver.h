#pragma once

#include "core/ReplyHandler.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kit {
class MessageController;
class ViewController;
}

namespace cq {

// The opener's side of a composer: the forum screen's New Thread, the
// thread screen's replies, quotes, edits and reports, the single-post view's
// quote, and the private-message, conversation and profile senders. It
// presents the composer, keeps it while it is up, and keeps the hand-over
// rule: while the command runs Send stays disabled, success closes the
// composer, and every failure gives Send back with the texts kept, so the
// user can send again.
//
//     // opening
//     auto composer = CQMessageController::initWithForumID(forumID, threadID);
//     composer->setCQdelegate(self);
//     handOver_.present(*this, composer);
//     // in the screen's reply handling, once
//     handOver_.install(handling, kPostMode);
//     // in composeController(...): the post is a command of the reply
//     // handler's rule, for the thread, post or message it answers
//     handOver_.send(replies_, { "post_reply", threadID }, url, kPostMode, { ... });
//     // in the success handler for kPostMode
//     handOver_.succeeded();
class ComposerHandOver {
public:
    ComposerHandOver();

    // Pushes the composer, without animation, onto a new navigation
    // controller that `opener` presents modally, animated.
    void present(kit::ViewController& opener, const std::shared_ptr<kit::MessageController>& composer);
    // The composer while it is up; null once it has gone.
    std::shared_ptr<kit::MessageController> composer() const;
    template<class T>
    std::shared_ptr<T> composerAs() const
    {
        return std::dynamic_pointer_cast<T>(composer());
    }

    // The composer's command goes out with this request tag: Send stays
    // disabled until its reply.
    void sending(int mode);
    // Sends the composer's command through the reply handler as a command
    // (one at a time for its target), with Send disabled until its reply. A
    // command refused because one for the same target is out gives Send
    // back at once and answers null.
    std::shared_ptr<CQFormDataRequest> send(ReplyHandler& replies, ReplyHandler::Command command,
        std::shared_ptr<CQFormDataRequest> request);
    std::shared_ptr<CQFormDataRequest> send(ReplyHandler& replies, ReplyHandler::Command command, std::string url, int mode,
        std::initializer_list<std::pair<std::string, kit::Value>> fields);
    // Its reply succeeded: the composer closes. False when it had gone
    // already (cancelled while its command went): its going brings the
    // opener back no more, so the opener shows the result itself.
    bool succeeded();
    // It failed or was refused: Send comes back. Screens that handle a
    // failure on a road of their own (a password prompt that was cancelled)
    // call this at its end.
    void failed();
    // Makes the reply handling give Send back after each failure alert
    // ("Error", "Parse Error", "Connection error") of a request with the
    // tag, and once a post the forum may have taken is shown or not by its
    // list, keeping the hooks it already had. A password request (code 54)
    // to that command is answered the same way, as a refusal.
    void install(ReplyHandler::Handling& handling, int mode);

private:
    struct State {
        std::weak_ptr<kit::MessageController> composer;
        std::optional<int> mode;
    };
    static void giveSendBack(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}
