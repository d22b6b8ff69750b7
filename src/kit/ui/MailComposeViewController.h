#pragma once

#include "kit/ui/AlertView.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class MailComposeViewController;
class TextField;
class TextView;

class MailComposeViewControllerDelegate {
public:
    enum class Result { Cancelled, Saved, Sent, Failed };
    virtual ~MailComposeViewControllerDelegate() = default;
    // The user sent or cancelled; the receiver dismisses the composer.
    virtual void mailComposeControllerDidFinish(MailComposeViewController& controller, Result result) { (void)controller, (void)result; }
};

// The platform's e-mail composer: recipients, a subject and a body (HTML or
// plain) that the user may change, with Cancel and Send. There is no mail
// service here: Send hands the message, as a mailto: address, to the user's
// own mail program through the hand-off the program installs, and reports it
// sent once the hand-off says the program took it (which may be a moment
// later: the program's exit). When none took it the composer stays, with
// the mail as the user left it, and keeps the reason. An HTML body shows as
// its reader will read it. Cancel asks first once the user has changed the
// mail.
class MailComposeViewController : public ViewController, public AlertViewDelegate {
public:
    using Result = MailComposeViewControllerDelegate::Result;

    struct Message {
        std::vector<std::string> recipients;
        std::string subject;
        std::string body;
        bool isHTML = false;
    };

    MailComposeViewController();
    ~MailComposeViewController() override;
    static std::shared_ptr<MailComposeViewController> make();
    // Whether the device can send mail at all.
    static bool canSendMail() { return true; }

    std::weak_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_; }
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void setToRecipients(std::vector<std::string> recipients);
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    // The message as the user has it now: an HTML body as it was set until
    // the user changes it, then the plain text the user made of it.
    Message message() const;

    // Closes the composer; asks first when the user changed the mail.
    void cancel();
    // Does nothing while the mail is being handed over.
    void send();
    bool isSending() const { return sending_; }
    // Why the last send failed; empty after a good one.
    const std::string& failureReason() const { return failureReason_; }

    // The message as a mailto: address: recipients, subject and body (an HTML
    // body as plain text) escaped, without control characters.
    static std::string mailtoURL(const Message& message);

    // Starts the user's mail program on a mailto: address and calls `handed`
    // once, at once or later: with nothing when the program took the mail,
    // else with the reason. Without a hand-off nothing can be sent.
    using Handed = std::function<void(std::optional<std::string> failure)>;
    using HandOff = std::function<void(const std::string& mailtoURL, Handed handed)>;
    static void setHandOff(HandOff handOff);

    // Messages handed off since the start (or the last clear), oldest first.
    static const std::vector<Message>& outbox();
    static void clearOutbox();

    void loadView() override;
    void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) override;
    std::string typeName() const override { return "MailComposeViewController"; }

private:
    void finish(Result result);
    void cancelNow();
    bool changedByUser() const;
    void handed(const Message& message, std::optional<std::string> failure);

    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    Message message_;
    // The body's text as the composer shows it.
    std::string shownBody_;
    std::string failureReason_;
    bool sending_ = false;
    // Counts the sends, so that a hand-off's late answer after a cancel (or
    // a later send) is not taken for the current one's.
    int sendNumber_ = 0;
    std::shared_ptr<TextField> to_;
    std::shared_ptr<TextField> subject_;
    std::shared_ptr<TextView> body_;
    std::shared_ptr<AlertView> cancelAlert_;
};

}
