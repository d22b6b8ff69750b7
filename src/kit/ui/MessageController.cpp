/*
 * Runs a message composer: one title label and one text field per header field, stacked above a
 * body editor, with Cancel and Send in the navigation bar. setFields rebuilds the editors, but
 * they are placed and given targets only once the view exists, so loadView and buildFieldViews
 * both end in wireControls. Every edit goes through noteEdited, which retitles the composer and
 * re-checks Send. Send copies the typed texts into new fields for the delegate and locks the
 * editors under an activity label. Cancel asks through an alert only after an edit, and dismiss
 * closes that alert along with the modal presentation.
 */
#include "kit/ui/MessageController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"

#include <algorithm>

namespace kit {

namespace {

    constexpr double kRowHeight = 44;
    constexpr double kTitleWidth = 80;

    // Space, tab, newline and carriage return are blank here; a form feed or vertical tab counts
    // as text, although MessageField treats both as blank.
    bool hasNonBlank(const std::string& text)
    {
        return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
    }

}

MessageController::MessageController()
{
    setTitle(localized("New Message"));
    navigationItem().setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Cancel));
    auto sendItem = BarButtonItem::withTitle(localized("Send"), BarButtonItem::Style::Done);
    sendItem->setEnabled(false);
    navigationItem().setRightBarButtonItem(sendItem);
}

void MessageController::wireControls()
{
    // The buttons and fields target the composer weakly, so one that
    // outlives it does nothing. A composer gets its owner only after its
    // constructor, so this waits for the view (or for fields set later).
    std::weak_ptr<MessageController> weak = std::static_pointer_cast<MessageController>(selfController());
    // While selfController() gives no owner, nothing is wired; the next call from loadView or
    // buildFieldViews tries again.
    if (weak.expired()) return;
    auto self = weak.lock();
    // The bar buttons get their targets once; only field views built since the last call still
    // need wiring.
    if (!controlsWired_) {
        navigationItem().leftBarButtonItem()->setTarget(self, [weak](BarButtonItem&) {
            if (auto c = weak.lock()) c->cancel();
        });
        navigationItem().rightBarButtonItem()->setTarget(self, [weak](BarButtonItem&) {
            if (auto c = weak.lock()) c->send();
        });
        controlsWired_ = true;
    }
    // wiredFields_ counts the field views that already have a target, so a repeated call adds none
    // twice. buildFieldViews resets it to 0 along with the views, so after a second setFields with
    // two fields, indices 0 and 1 are wired again.
    for (; wiredFields_ < fieldViews_.size(); ++wiredFields_) {
        fieldViews_[wiredFields_]->addTarget(self, &MessageController::noteEdited, ControlEvent::EditingChanged);
    }
}

void MessageController::setFields(std::vector<std::shared_ptr<MessageField>> fields)
{
    // Null entries are dropped, so every later loop can dereference fields_[i] and index
    // fieldViews_ with the same i; the two vectors always have the same length.
    fields.erase(std::remove(fields.begin(), fields.end(), nullptr), fields.end());
    fields_ = std::move(fields);
    buildFieldViews();
    updateTitle();
    updateSendCommand();
}

void MessageController::buildFieldViews()
{
    // Old rows leave the view before the vectors are cleared, or a second setFields would leave
    // stale rows on screen.
    for (const auto& v : titleViews_) v->removeFromSuperview();
    for (const auto& v : fieldViews_) v->removeFromSuperview();
    titleViews_.clear();
    fieldViews_.clear();
    wiredFields_ = 0;
    for (const auto& field : fields_) {
        auto title = std::make_shared<Label>();
        title->setText(field->title() + ":");
        auto input = std::make_shared<TextField>();
        input->setText(field->text());
        input->setPlaceholder(field->placeholder());
        titleViews_.push_back(title);
        fieldViews_.push_back(input);
    }
    // Before the view loads, the editors are only built; loadView places and wires them.
    if (isViewLoaded()) {
        placeEditors(*view());
        wireControls();
    }
}

std::shared_ptr<TextField> MessageController::fieldView(std::size_t index)
{
    view();
    return index < fieldViews_.size() ? fieldViews_[index] : nullptr;
}

std::shared_ptr<Label> MessageController::fieldTitleView(std::size_t index)
{
    view();
    return index < titleViews_.size() ? titleViews_[index] : nullptr;
}

std::shared_ptr<TextView> MessageController::textEditor()
{
    view();
    return body_;
}

void MessageController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    // The composer becomes the body's delegate, so typing in the body reaches noteEdited through
    // textViewDidChange.
    body_->setDelegate(std::static_pointer_cast<MessageController>(selfController()));
    placeEditors(*root);
    setView(root);
    wireControls();
}

void MessageController::placeEditors(View& root)
{
    const double width = root.frame().width;
    double y = 0;
    for (std::size_t i = 0; i < fieldViews_.size(); ++i) {
        titleViews_[i]->setFrame({ 0, y, kTitleWidth, kRowHeight });
        fieldViews_[i]->setFrame({ kTitleWidth, y, width - kTitleWidth, kRowHeight });
        // Each label and field pair goes in at indices 2i and 2i+1, ahead of the body and any
        // activity label already in the view, so a rebuild during a send stays covered.
        root.insertSubview(titleViews_[i], 2 * i);
        root.insertSubview(fieldViews_[i], 2 * i + 1);
        y += kRowHeight;
    }
    // Rows are kRowHeight tall and the body takes the rest of the height, never below 0: three
    // fields on a 480-high root put the body at y 132, 348 high.
    body_->setFrame({ 0, y, width, std::max(root.frame().height - y, 0.0) });
    // The body is added only once; later calls only move it.
    if (body_->superview().get() != &root) root.addSubview(body_);
}

void MessageController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!ignoreResponder_) moveKeyboard();
    updateSendCommand();
}

void MessageController::moveKeyboard()
{
    // The keyboard goes to the first field without a value, then to a blank body. Only when both
    // hold text does firstResponderIndex_ decide: -1 is clamped to 0, and a value at or past the
    // field count picks the body.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i]->holdsValue(fieldViews_[i]->text())) {
            fieldViews_[i]->becomeFirstResponder();
            return;
        }
    }
    if (!hasNonBlank(body_->text())) {
        body_->becomeFirstResponder();
        return;
    }
    const auto index = static_cast<std::size_t>(std::max(firstResponderIndex_, 0));
    if (index < fieldViews_.size()) {
        fieldViews_[index]->becomeFirstResponder();
    } else {
        body_->becomeFirstResponder();
    }
}

bool MessageController::hasRequiredText() const
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Optional fields never block sending, but the body always must hold non-blank text.
        if (fields_[i]->isRequired() && !fields_[i]->holdsValue(fieldViews_[i]->text())) return false;
    }
    return hasNonBlank(body_->text());
}

void MessageController::updateSendCommand()
{
    // While the activity label is up, Send stays disabled whatever isReadyToSend answers, because
    // a send is still under way.
    if (const auto& send = navigationItem().rightBarButtonItem(); send && !activity_) {
        send->setEnabled(isReadyToSend());
    }
}

void MessageController::updateTitle()
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // The first Subject field decides the title; an empty one brings back "New Message", while
        // a subject of only spaces is shown as typed.
        if (fields_[i]->kind() == MessageField::Kind::Subject) {
            const std::string subject = fieldViews_[i]->text();
            setTitle(subject.empty() ? localized("New Message") : subject);
            return;
        }
    }
}

void MessageController::noteEdited()
{
    edited_ = true;
    updateTitle();
    updateSendCommand();
}

void MessageController::textViewDidChange(TextView&)
{
    noteEdited();
}

bool MessageController::send()
{
    if (activity_ || !isReadyToSend()) return false;
    // Holds the composer alive through the delegate call, which may dismiss it and drop its last
    // owner.
    auto keep = weak_from_this().lock();
    std::vector<std::shared_ptr<MessageField>> out;
    out.reserve(fields_.size() + 1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Each field is copied, so the delegate gets the typed text while the composer's own
        // fields keep their initial text.
        auto copy = std::make_shared<MessageField>(*fields_[i]);
        copy->setText(fieldViews_[i]->text());
        out.push_back(std::move(copy));
    }
    // The body goes last as an untitled, optional Text field.
    auto body = MessageField::text({});
    body->setText(body_->text());
    out.push_back(std::move(body));
    // The activity label is up before the delegate is called, so a delegate that answers at once
    // with showActivityView(false) or a dismiss has something to remove.
    showActivityView(true);
    if (auto d = delegate_.lock()) d->composeController(*this, out);
    return true;
}

void MessageController::showActivityView(bool show)
{
    const auto& right = navigationItem().rightBarButtonItem();
    // What is being sent is what the forum gets: the texts take no typing
    // until it answers, or a word typed meanwhile would be lost.
    body_->setEditable(!show);
    for (const auto& field : fieldViews_)
        field->setEnabled(!show);
    if (show) {
        // The keyboard is taken away only when it belongs to a view inside this composer.
        if (auto responder = View::firstResponder(); responder && responder->isDescendantOf(view().get()))
            responder->resignFirstResponder();
        if (!activity_) {
            auto root = view();
            activity_ = std::make_shared<ActivityLabel>(ActivityLabel::Style::WhiteBox, localized("Sending..."));
            activity_->setFrame(root->bounds());
            root->addSubview(activity_);
        }
        // This leaves Send disabled; updateSendCommand changes nothing while activity_ is set.
        if (right) right->setEnabled(false);
        updateSendCommand();
        return;
    }
    if (activity_) {
        activity_->removeFromSuperview();
        activity_.reset();
    }
    // Send is enabled first, then updateSendCommand disables it again unless isReadyToSend()
    // holds.
    if (right) right->setEnabled(true);
    updateSendCommand();
}

void MessageController::cancel()
{
    bool anyText = hasNonBlank(body_->text());
    // A field holding only spaces counts as text here, while the body needs a non-blank character.
    for (const auto& v : fieldViews_) anyText = anyText || !v->text().empty();
    // A prefilled text the user never touched closes without asking.
    if (edited_ && anyText) {
        confirmCancel();
    } else {
        cancelNow();
    }
}

void MessageController::confirmCancel()
{
    // Only a press of "Yes" cancels, never an alert that went away otherwise.
    // "Yes" comes first but is no cancel button: what backs out of an alert
    // by its cancel button (Escape) must not throw the text away.
    cancelAlert_ = AlertView::make(localized("Cancel"), localized("Are you sure you want to cancel?"),
        std::static_pointer_cast<MessageController>(selfController()), std::nullopt, { localized("Yes"), localized("No") });
    cancelAlert_->show();
}

void MessageController::alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex)
{
    // Only the answer to this composer's own question counts. Moving it out first means a second
    // click finds no match and cannot cancel twice.
    if (&alert != cancelAlert_.get()) return;
    auto keep = std::move(cancelAlert_);
    // Index 0 is "Yes"; "No" only drops the alert.
    if (buttonIndex == 0) cancelNow();
}

void MessageController::cancelNow()
{
    // Holds the composer alive through the delegate call and the dismiss that follows.
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->composeControllerWillCancel(*this);
    dismiss(true);
}

MessageController::~MessageController()
{
    // A pending question is closed with the composer, so it cannot outlive it on screen.
    if (cancelAlert_)
        cancelAlert_->dismiss();
}

void MessageController::dismiss(bool animated)
{
    auto keep = weak_from_this().lock();
    // A question about the message goes with it: answered after a send
    // that closed the composer, its Yes would cancel nothing.
    if (auto question = std::move(cancelAlert_))
        question->dismiss();
    // When the composer sits in a presented navigation controller, that one is dismissed.
    // Otherwise its own presentation is dismissed, and with neither, nothing happens.
    if (auto nav = navigationController(); nav && nav->presentingViewController()) {
        nav->dismissModalViewController(animated);
    } else if (presentingViewController()) {
        dismissModalViewController(animated);
    }
}

}
