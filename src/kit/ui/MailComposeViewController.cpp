#include "kit/ui/MailComposeViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

namespace kit {

namespace {

    std::vector<MailComposeViewController::Message>& sent()
    {
        static std::vector<MailComposeViewController::Message> messages;
        return messages;
    }

    constexpr double kRowHeight = 44;

    std::string joined(const std::vector<std::string>& parts)
    {
        std::string out;
        for (const auto& part : parts) {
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
    body_->setText(message_.body);
}

MailComposeViewController::Message MailComposeViewController::message() const
{
    Message m = message_;
    m.subject = subject_->text();
    m.body = body_->text();
    m.recipients.clear();
    std::string rest = to_->text();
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

void MailComposeViewController::cancel()
{
    finish(Result::Cancelled);
}

void MailComposeViewController::send()
{
    sent().push_back(message());
    finish(Result::Sent);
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
    body_->setFrame({ 0, 2 * kRowHeight, screen.width, std::max(screen.height - 2 * kRowHeight, 0.0) });
    root->addSubview(to_);
    root->addSubview(subject_);
    root->addSubview(body_);
    setView(root);
}

}
