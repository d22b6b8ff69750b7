/*
 * Runs the mail composer: three fields in a column, Cancel and Send buttons, and a process-wide
 * hand-off and outbox shared by all composers. The setters record the original message and fill
 * the fields; message() rebuilds it from the fields, and changedByUser compares the two to decide
 * whether Cancel asks first. Send marks the composer busy, numbers the attempt and passes a
 * mailto: string to the hand-off. The hand-off's answer reaches handed only if that same attempt
 * is still pending. plainBody turns HTML bodies into plain text both for display and for the
 * address.
 */
#include "kit/ui/MailComposeViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/MailtoURL.h"
#include "kit/base/SharedInstances.h"
#include "kit/ui/MarkupStripper.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

#include <cctype>

namespace kit {

namespace {

    // One outbox for the whole process; handed appends to it and clearOutbox empties it.
    std::vector<MailComposeViewController::Message>& sent()
    {
        static std::vector<MailComposeViewController::Message> messages;
        return messages;
    }

    MailComposeViewController::HandOff& handOff()
    {
        static MailComposeViewController::HandOff instance;
        return instance;
    }

    constexpr double kRowHeight = 44;

    // Lowers byte by byte; the unsigned char cast keeps std::tolower defined for bytes above 127.
    std::string lowered(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }

    // A mail program takes a plain body: line breaks and paragraphs become
    // new lines, a link keeps its address after its text, the rest of the
    // markup goes.
    std::string plainBody(const std::string& html)
    {
        std::string out;
        std::string pendingLink;
        std::size_t at = 0;
        while (at < html.size()) {
            const auto open = html.find('<', at);
            out += html.substr(at, open == std::string::npos ? std::string::npos : open - at);
            if (open == std::string::npos)
                break;
            const auto close = html.find('>', open);
            if (close == std::string::npos) {
                out += html.substr(open);
                break;
            }
            const std::string tag = lowered(std::string_view(html).substr(open + 1, close - open - 1));
            // Stops at space, tab, newline or slash, searching past a leading slash so closing
            // tags keep it: "a href=..." gives "a", "br/" gives "br", "/p" stays "/p".
            std::string name = tag.substr(0, tag.find_first_of(" \t\n/", tag[0] == '/' ? 1 : 0));
            if (name == "br" || name == "/p" || name == "/div" || name == "/li") {
                out += "\n";
            } else if (name == "a") {
                pendingLink.clear();
                if (const auto href = tag.find("href=\""); href != std::string::npos) {
                    const auto start = href + 6;
                    const auto end = tag.find('"', start);
                    // The address as written, not lowered.
                    pendingLink = html.substr(open + 1 + start, end == std::string::npos ? std::string::npos : end - start);
                }
            } else if (name == "/a" && !pendingLink.empty()) {
                // For <a href="Page">Home</a> the output is "Home (Page)"; a link without href
                // adds nothing.
                out += " (" + pendingLink + ")";
                pendingLink.clear();
            } else {
                // Other tags are copied whole, so MarkupStripper::strip removes them and decodes
                // entities in one pass.
                out += html.substr(open, close - open + 1);
            }
            at = close + 1;
        }
        return MarkupStripper::strip(out);
    }

    std::string joined(const std::vector<std::string>& parts)
    {
        std::string out;
        for (const auto& part : parts) {
            // {"a", "b"} gives "a, b", the form the To field shows and changedByUser compares
            // against.
            out += (out.empty() ? "" : ", ") + part;
        }
        return out;
    }

}

MailComposeViewController::MailComposeViewController()
    : to_(std::make_shared<TextField>())
    , subject_(std::make_shared<TextField>())
    , body_(std::make_shared<TextView>())
{
    setTitle(localized("New Message"));
    to_->setPlaceholder(localized("To:"));
    subject_->setPlaceholder(localized("Subject:"));
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::make()
{
    auto composer = std::make_shared<MailComposeViewController>();
    // The buttons hold weak pointers, so they do not keep the composer alive; a press after it is
    // gone does nothing.
    std::weak_ptr<MailComposeViewController> weak = composer;
    auto cancel = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Cancel);
    cancel->setTarget(composer, [weak](BarButtonItem&) {
        if (auto c = weak.lock()) c->cancel();
    });
    auto send = BarButtonItem::withTitle(localized("Send"), BarButtonItem::Style::Done);
    send->setTarget(composer, [weak](BarButtonItem&) {
        if (auto c = weak.lock()) c->send();
    });
    composer->navigationItem().setLeftBarButtonItem(cancel);
    composer->navigationItem().setRightBarButtonItem(send);
    return composer;
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    message_.recipients = std::move(recipients);
    to_->setText(joined(message_.recipients));
}

void MailComposeViewController::setSubject(std::string subject)
{
    message_.subject = std::move(subject);
    subject_->setText(message_.subject);
    setTitle(message_.subject.empty() ? localized("New Message") : message_.subject);
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    message_.body = std::move(body);
    message_.isHTML = isHTML;
    // The body as its reader will read it, not its markup.
    shownBody_ = isHTML ? plainBody(message_.body) : message_.body;
    body_->setText(shownBody_);
}

MailComposeViewController::Message MailComposeViewController::message() const
{
    Message m = message_;
    m.subject = subject_->text();
    // An HTML body goes as it came until the user changes its text; what
    // the user wrote is plain text.
    if (body_->text() != shownBody_) {
        m.body = body_->text();
        m.isHTML = false;
    }
    m.recipients.clear();
    std::string rest = to_->text();
    // Splits the field at commas and trims spaces only: " x@y , ,z" gives {"x@y", "z"}; all-space
    // pieces are dropped.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string one = rest.substr(0, comma);
        const auto first = one.find_first_not_of(' ');
        const auto last = one.find_last_not_of(' ');
        if (first != std::string::npos) m.recipients.push_back(one.substr(first, last - first + 1));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return m;
}

MailComposeViewController::~MailComposeViewController()
{
    // An open cancel question is dismissed so it does not outlive its composer.
    if (cancelAlert_)
        cancelAlert_->dismiss();
}

bool MailComposeViewController::changedByUser() const
{
    return to_->text() != joined(message_.recipients) || subject_->text() != message_.subject || body_->text() != shownBody_;
}

void MailComposeViewController::cancel()
{
    // What the user wrote is not thrown away on one key.
    if (!changedByUser()) {
        cancelNow();
        return;
    }
    // Only a press of "Yes" cancels; backing out of the question keeps the mail.
    cancelAlert_ = AlertView::make(localized("Cancel"), localized("Are you sure you want to cancel?"),
        std::static_pointer_cast<MailComposeViewController>(shared_from_this()), std::nullopt, { localized("Yes"), localized("No") });
    cancelAlert_->show();
}

void MailComposeViewController::alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex)
{
    if (&alert != cancelAlert_.get())
        return;
    // Moving the alert out first leaves cancelNow nothing to dismiss for an alert already closing,
    // while keep holds it until this returns.
    auto keep = std::move(cancelAlert_);
    // Index 0 is the first listed button, Yes; any other answer keeps the mail.
    if (buttonIndex == 0)
        cancelNow();
}

void MailComposeViewController::cancelNow()
{
    if (auto question = std::move(cancelAlert_))
        question->dismiss();
    sending_ = false;
    // Bumping the number makes a pending hand-off's answer fail the check in send's callback.
    ++sendNumber_;
    finish(Result::Cancelled);
}

void MailComposeViewController::send()
{
    if (sending_)
        return;
    // Without a hand-off the send fails at once through handed, which records the reason.
    if (!handOff()) {
        handed(message(), std::string(localized("There is no mail program to send it with.")));
        return;
    }
    // Set before calling the hand-off, which may answer synchronously and clear it again.
    sending_ = true;
    const Message m = message();
    // The message is captured as it was at this press. number is this attempt's, so an answer to
    // an earlier attempt, one after cancelNow, or one after the composer is gone is ignored.
    handOff()(mailtoURL(m), [weak = weak_from_this(), m, number = ++sendNumber_](std::optional<std::string> failure) {
        auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock());
        if (self && self->sending_ && self->sendNumber_ == number)
            self->handed(m, std::move(failure));
    });
}

void MailComposeViewController::handed(const Message& message, std::optional<std::string> failure)
{
    sending_ = false;
    if (failure) {
        // Nothing left the composer: it stays, with the mail as the user
        // has it, to send again once the reason is mended, or to cancel.
        // The hand-off has told the user why.
        failureReason_ = *failure;
        Log::info(format("Mail: kept in its composer (%@)", { arg(failureReason_) }));
        return;
    }
    failureReason_.clear();
    // A question about cancelling goes with the mail that went.
    if (auto question = std::move(cancelAlert_))
        question->dismiss();
    // Only mail the hand-off took reaches the outbox.
    sent().push_back(message);
    finish(Result::Sent);
}

std::string MailComposeViewController::mailtoURL(const Message& message)
{
    MailtoURL url;
    url.to = message.recipients;
    url.subject = message.subject;
    url.body = message.isHTML ? plainBody(message.body) : message.body;
    return url.string();
}

void MailComposeViewController::setHandOff(HandOff handOff)
{
    // Qualified because the parameter handOff hides the helper function of that name.
    kit::handOff() = std::move(handOff);
}

const std::vector<MailComposeViewController::Message>& MailComposeViewController::outbox()
{
    return sent();
}

void MailComposeViewController::clearOutbox()
{
    sent().clear();
}

void MailComposeViewController::finish(Result result)
{
    if (auto delegate = delegate_.lock()) {
        delegate->mailComposeControllerDidFinish(*this, result);
    }
}

void MailComposeViewController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    to_->setFrame({ 0, 0, screen.width, kRowHeight });
    subject_->setFrame({ 0, kRowHeight, screen.width, kRowHeight });
    // A 320 by 480 screen gives rows at 0 and 44 and a body from 88 that is 392 high; the max
    // keeps the height at 0 on screens shorter than two rows.
    body_->setFrame({ 0, 2 * kRowHeight, screen.width, std::max(screen.height - 2 * kRowHeight, 0.0) });
    root->addSubview(to_);
    root->addSubview(subject_);
    root->addSubview(body_);
    setView(root);
}

namespace {
    // Registers with SharedInstances, under its Services tier, a reset that removes the hand-off.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { MailComposeViewController::setHandOff(nullptr); });
}

}
