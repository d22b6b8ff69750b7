/*
 * The message composer built on MessageController. It adds a two-button toolbar (Advanced and
 * Send), pushes an advanced screen with a copy of the body and cursor, and takes both back when it
 * appears again. Send stays disabled while pictures upload. When the server gives thread prefixes,
 * the user picks one from a wheel in an action sheet on phones or from a popover on tablets. The
 * selected row then feeds the subject's label and prefixIDToSend. Create it through
 * initWithForumID, because building the toolbar needs an owning shared pointer.
 */
#include "composer/CQMessageController.h"
#include "composer/CQAttachmentItem.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "kit/base/Localization.h"
#include "kit/base/WallClock.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"

#include <cmath>

namespace cq {

namespace {

    constexpr int kToolbarTag = 5;

}

// The toolbar is built only after make_shared returns, because buildToolbar calls self(), and
// shared_from_this has no owner yet inside the constructor.
std::shared_ptr<CQMessageController> CQMessageController::initWithForumID(std::optional<std::int64_t> forumID,
    std::optional<std::int64_t> threadID)
{
    auto composer = std::make_shared<CQMessageController>(forumID, threadID);
    composer->buildToolbar();
    return composer;
}

CQMessageController::CQMessageController(std::optional<std::int64_t> forumID, std::optional<std::int64_t> threadID)
    : threadID_(threadID)
    , forumID_(forumID)
    , postStartTime_(static_cast<std::int64_t>(std::floor(kit::wallClockNow())))
{
}

CQMessageController::~CQMessageController()
{
    // The sheet and popover lose their delegate before they are dismissed, so no callback can
    // reach this object while it is being destroyed.
    if (as_) {
        as_->setDelegate({});
        as_->dismiss();
    }
    if (popover_) {
        popover_->setDelegate({});
        popover_->dismiss(false);
    }
}

std::shared_ptr<CQMessageController> CQMessageController::self()
{
    // This works only when the object is already owned by a shared_ptr, as it is when created
    // through initWithForumID.
    return std::static_pointer_cast<CQMessageController>(shared_from_this());
}

// Tablets get 150 wide in any orientation. Phones get 130 by 32.01 in landscape and 90 by 44.01 in
// portrait.
kit::Size CQMessageController::toolbarSize(kit::Idiom idiom, kit::Orientation orientation)
{
    if (idiom == kit::Idiom::Tablet) {
        return { 150, 44.01 };
    }
    return kit::isLandscape(orientation) ? kit::Size { 130, 32.01 } : kit::Size { 90, 44.01 };
}

// The full word is used on tablets or in landscape. A phone in portrait, whose toolbar is only 90
// wide, gets "+".
std::string CQMessageController::advancedTitle() const
{
    const auto& device = kit::Device::current();
    const bool full = device.isTablet() || kit::isLandscape(device.orientation);
    return kit::localized(full ? "Advanced" : "+");
}

void CQMessageController::buildToolbar()
{
    const auto& device = kit::Device::current();
    const kit::Size size = toolbarSize(device.idiom, device.orientation);
    toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect { 0, 0.01, size.width, size.height });
    // The bar itself is not drawn: only its two buttons show, in the forum's colour.
    toolbar_->setTranslucent(true);
    toolbar_->setBackgroundColor(kit::Color::clear());
    toolbar_->setTintColor(DataManager::sharedDataManager().navbarTint());
    toolbar_->setTag(kToolbarTag);

    auto me = self();
    advancedItem_ = kit::BarButtonItem::withTitle(advancedTitle(), kit::BarButtonItem::Style::Bordered);
    advancedItem_->setTarget(me, &CQMessageController::doPlus);
    sendItem_ = kit::BarButtonItem::withTitle(kit::localized("Send"), kit::BarButtonItem::Style::Done);
    sendItem_->setTarget(me, &CQMessageController::doSend);
    toolbar_->setItems({ advancedItem_, sendItem_ });

    // Wrapping the toolbar makes it the right bar item, which updateSendCommand later reads to
    // decide whether the buttons may be enabled.
    navigationItem().setRightBarButtonItem(kit::BarButtonItem::withCustomView(toolbar_));
    updateSendCommand();
}

void CQMessageController::setPostType(int type)
{
    postType_ = type;
    // Types not listed keep whatever title they already had. Both reply kinds share one title.
    switch (type) {
    case kReply:
    case kConversationReply:
        setTitle(kit::localized("New Reply"));
        break;
    case kEdit:
        setTitle(kit::localized("Edit Post"));
        break;
    case kReport:
        setTitle(kit::localized("Report Post"));
        break;
    default:
        break;
    }
}

void CQMessageController::setCQdelegate(std::weak_ptr<CQMessageControllerDelegate> delegate)
{
    // The typed pointer is kept for deletePost, and the base class receives the same object as its
    // delegate.
    CQdelegate_ = delegate;
    setDelegate(std::move(delegate));
}

std::vector<std::string> CQMessageController::attachmentIDs() const
{
    // Before the advanced screen has been opened there are no attachments, so the list is empty.
    return ac_ ? ac_->getAttachmentIDs() : std::vector<std::string> {};
}

// Ids "a", "b" and "c" become "a;b;c", and no ids give an empty string.
std::string CQMessageController::joinedAttachmentIDs() const
{
    std::string joined;
    for (const auto& id : attachmentIDs()) {
        if (!joined.empty()) {
            joined += ';';
        }
        joined += id;
    }
    return joined;
}

// An id is returned only for an in-range chosen row that carries a real prefix id. Row 0 means "no
// prefix" unless a prefix is required. With three prefixes, row 2 gives the third entry's
// prefixid, while row 0 on an optional choice gives nullopt.
std::optional<std::string> CQMessageController::prefixIDToSend() const
{
    if (!selectedPrefix_ || !prefixes_.isArray()) {
        return std::nullopt;
    }
    const int row = *selectedPrefix_;
    if (row < 0 || static_cast<std::size_t>(row) >= prefixes_.size()) {
        return std::nullopt;
    }
    if (row == 0 && !prefixRequired_) {
        return std::nullopt;
    }
    auto id = CQFormDataRequest::postValueText(prefixes_[static_cast<std::size_t>(row)]["prefixid"]);
    if (!id || *id == kNoPrefixID) {
        return std::nullopt;
    }
    return id;
}

bool CQMessageController::isReadyToSend() const
{
    // A post must not go out before its pictures are on the server: their
    // ids would be missing from it.
    if (ac_ && ac_->numUploadingAttachments() > 0) {
        return false;
    }
    return MessageController::isReadyToSend();
}

void CQMessageController::updateSendCommand()
{
    // Before buildToolbar runs there are no buttons of our own, so the base class handles the
    // command.
    if (!sendItem_) {
        MessageController::updateSendCommand();
        return;
    }
    // The right bar item is the wrapper around this toolbar. If it is disabled, or activity is
    // showing, both buttons go disabled.
    const auto& right = navigationItem().rightBarButtonItem();
    // While the opener sends, the whole toolbar waits: a picture attached
    // now would miss the post that is already on its way.
    const bool idle = !isShowingActivity() && (!right || right->isEnabled());
    advancedItem_->setEnabled(idle);
    // Advanced needs only idleness. Send also needs isReadyToSend, which blocks it while any
    // upload runs.
    sendItem_->setEnabled(idle && isReadyToSend());
}

void CQMessageController::doSend()
{
    send();
}

// ---- Advanced screen ------------------------------------------------------

void CQMessageController::doPlus()
{
    if (!ac_) {
        // The advanced screen is created on the first tap and reused afterwards, so its
        // attachments and running uploads persist between visits.
        ac_ = CQMessageAdvancedController::make();
    }
    if (auto editor = textEditor()) {
        const auto range = editor->selectedRange();
        savedSelectionLocation_ = static_cast<int>(range.location);
        savedSelectionLength_ = static_cast<int>(range.length);
    }
    // This flag tells viewWillAppear that we are coming back from the advanced screen and the
    // saved cursor should be restored.
    setIgnoreResponder(true);
    ac_->setForumID(forumID_);
    ac_->setThreadID(threadID_);
    ac_->setPostStartTime(postStartTime_);
    ac_->setBody(body());
    ac_->setSavedSelectionLocation(savedSelectionLocation_);
    ac_->setSavedSelectionLength(savedSelectionLength_);
    // A report never carries pictures, whatever was set since it appeared.
    ac_->setCanAttach(canAttach_ && postType_ != kReport);
    ac_->setCanDelete(canDelete_);
    // The composer is the screen's delegate, so "Delete Post" arrives at deletePost below.
    ac_->setDelegate(std::static_pointer_cast<CQMessageAdvancedControllerDelegate>(self()));
    if (auto nav = navigationController()) {
        nav->pushViewController(ac_, true);
    }
}

// Runs from viewWillAppear. The body is replaced only when the advanced screen changed it, so a
// visit without insertions does not count as an edit.
void CQMessageController::takeBackBody()
{
    if (!ac_) {
        return;
    }
    if (ac_->body() != body()) {
        setBody(ac_->body());
        // Text inserted there is the user's work: Cancel asks before dropping it.
        noteEdited();
    }
    // The cursor is always taken back, because an insertion moves it behind the inserted text.
    savedSelectionLocation_ = ac_->savedSelectionLocation();
    savedSelectionLength_ = ac_->savedSelectionLength();
}

void CQMessageController::deletePost(CQMessageAdvancedController&, const std::string& message)
{
    // This strong reference keeps the composer alive through the delegate call and dismiss, even
    // if the delegate drops its own reference.
    auto keep = self();
    if (auto d = CQdelegate_.lock()) {
        d->deletePost(*this, message);
    }
    // The composer is dismissed whether or not a delegate received the deletion.
    dismiss(true);
}

// ---- Appearing and rotating -----------------------------------------------

void CQMessageController::loadView()
{
    MessageController::loadView();
    // The prefix choice starts once the view exists, and only when a non-empty prefix array is
    // present.
    if (prefixes_.isArray() && prefixes_.size() > 0) {
        choosePrefix();
    }
}

void CQMessageController::showAttachments()
{
    // Two attachments shown as x.jpg and y.png give the label "Attached: x.jpg, y.png".
    std::string names;
    if (ac_)
        for (const auto& item : ac_->attachments())
            names += (names.empty() ? "" : ", ") + item->shownName();
    // With nothing attached and no label yet, nothing is created. Once it exists, the label is
    // kept and hidden when empty, and the body takes its height back.
    if (names.empty() && !attachedLabel_)
        return;
    auto root = view();
    if (!attachedLabel_) {
        attachedLabel_ = std::make_shared<kit::Label>();
        attachedLabel_->setTextColor(kit::Color::gray());
        root->addSubview(attachedLabel_);
    }
    // A line under the body, which gives it up.
    constexpr double kLineHeight = 24;
    const kit::Rect bounds = root->frame();
    attachedLabel_->setText(names.empty() ? std::string() : kit::localized("Attached:") + " " + names);
    attachedLabel_->setHidden(names.empty());
    attachedLabel_->setFrame({ 10, bounds.height - kLineHeight, std::max(0.0, bounds.width - 20), kLineHeight });
    auto body = textEditor();
    kit::Rect frame = body->frame();
    // With a 400-high view, a body at y 100 and attachments present, the height is 400 − 100 − 24
    // = 276. The result is clamped at 0.
    frame.height = std::max(0.0, bounds.height - frame.y - (names.empty() ? 0 : kLineHeight));
    body->setFrame(frame);
}

void CQMessageController::viewWillAppear(bool animated)
{
    MessageController::viewWillAppear(animated);
    if (postType_ == kReport) {
        // A report loses attaching every time it appears.
        setCanAttach(false);
    }
    // The body is taken back before the cursor is restored, so the restored range refers to the
    // returned text, which may now be longer.
    takeBackBody();
    showAttachments();
    if (ignoreResponder()) {
        setIgnoreResponder(false);
        // A location of −1 means no cursor was saved. Negative values are clamped to 0 before they
        // become an unsigned range.
        if (savedSelectionLocation_ != -1) {
            textEditor()->setSelectedRange({ static_cast<std::size_t>(std::max(savedSelectionLocation_, 0)),
                static_cast<std::size_t>(std::max(savedSelectionLength_, 0)) });
        }
    }
    // Both are cleared afterwards, so a later appearance without a trip to the advanced screen
    // restores nothing stale.
    savedSelectionLocation_ = -1;
    savedSelectionLength_ = -1;
    updateSendCommand();
}

void CQMessageController::viewDidAppear(bool animated)
{
    MessageController::viewDidAppear(animated);
    // choosePrefix only sets the flag. On tablets the popover is presented here, once, after the
    // view has appeared.
    if (showPopover_ && kit::Device::current().isTablet()) {
        showPopover_ = false;
        showPrefixPopover();
    }
}

bool CQMessageController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    // Rotation is refused while the prefix sheet is on screen.
    if (asShown_) {
        return false;
    }
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void CQMessageController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    MessageController::didRotateFromInterfaceOrientation(from);
    // Before the toolbar exists there is nothing to resize.
    if (!navigationItem().rightBarButtonItem() || !toolbar_) {
        return;
    }
    const auto& device = kit::Device::current();
    const kit::Size size = toolbarSize(device.idiom, device.orientation);
    toolbar_->setFrame({ toolbar_->frame().x, -1, size.width, size.height });
    // Tablets always show "Advanced". On phones, rotating switches between "Advanced" and "+".
    if (!device.isTablet()) {
        advancedItem_->setTitle(advancedTitle());
    }
}

// ---- Prefix choice --------------------------------------------------------

void CQMessageController::choosePrefix()
{
    if (!prefixes_.isArray() || prefixes_.size() == 0) {
        return;
    }
    // No chooser appears when the only entry is the "no prefix" id.
    if (prefixes_.size() == 1 && CQFormDataRequest::postValueText(prefixes_[0]["prefixid"]) == kNoPrefixID) {
        return;
    }
    showPopover_ = true;
    // "Done" without turning the wheel chooses the first prefix.
    selectedPrefix_ = 0;
    // Phones get the sheet now. Tablets get the popover from viewDidAppear.
    if (!kit::Device::current().isTablet()) {
        showPrefixSheet();
    }
}

void CQMessageController::showPrefixSheet()
{
    auto me = self();
    as_ = kit::ActionSheet::make(kit::localized("Choose a Thread Prefix"),
        std::static_pointer_cast<kit::ActionSheetDelegate>(me), std::nullopt, std::nullopt);
    // The sheet holds a wheel at y 40 with a Done button, plus a Cancel button only when the
    // prefix is optional, so a required prefix cannot be dismissed empty.
    as_->setStyle(kit::ActionSheet::Style::BlackTranslucent);
    auto content = as_->contentView();

    wheel_ = std::make_shared<kit::PickerView>();
    wheel_->setFrame({ 0, 40, wheel_->frame().width, wheel_->frame().height });
    wheel_->setShowsSelectionIndicator(true);
    wheel_->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(me));
    wheel_->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(me));
    content->addSubview(wheel_);

    auto done = kit::SegmentedControl::barButton(kit::localized("Done"), { 260, 7, 50, 30 }, kit::Color::blue());
    done->addTarget(me, &CQMessageController::doneActionSheet, kit::ControlEvent::ValueChanged);
    content->addSubview(done);
    if (!prefixRequired_) {
        auto cancel = kit::SegmentedControl::barButton(kit::localized("Cancel"), { 10, 7, 50, 30 }, kit::Color::black());
        cancel->addTarget(me, &CQMessageController::cancelActionSheet, kit::ControlEvent::ValueChanged);
        content->addSubview(cancel);
    }

    // This flag blocks rotation until Done, Cancel or actionSheetCancel clears it.
    asShown_ = true;
    as_->showInView(view());
    const kit::ScreenSize screen = kit::Device::current().screenSize();
    // The sheet is resized to the full screen height less 44 after it is shown.
    as_->setBounds({ 0, 0, screen.width, screen.height - 44 });
}

void CQMessageController::showPrefixPopover()
{
    auto me = self();
    prefixPickerController_ = std::make_shared<CQPrefixPickerController>();
    prefixPickerController_->setPrefixRequired(prefixRequired_);
    prefixPickerController_->setDelegate(std::static_pointer_cast<CQPrefixPickerDelegate>(me));
    prefixPickerController_->pickerView()->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(me));
    prefixPickerController_->pickerView()->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(me));
    popover_ = kit::Popover::make(prefixPickerController_);
    popover_->setPopoverContentSize({ 325, 270 });
    popover_->setDelegate(std::static_pointer_cast<kit::PopoverDelegate>(me));
    popover_->presentFromRect({ 70, 125, 0, 0 }, view(), true);
}

// Done keeps selectedPrefix_ as it stands: 0 by default, or the last row turned on the wheel.
void CQMessageController::doneActionSheet()
{
    asShown_ = false;
    if (as_) {
        as_->dismissWithClickedButtonIndex(0, true);
    }
    showChosenPrefix();
}

void CQMessageController::showChosenPrefix()
{
    // The chooser is gone once chosen: the subject's label keeps the choice in sight.
    std::size_t index = 0;
    // The first Subject field is used. Without one, or without a title view for it, the label is
    // left alone.
    while (index < fields().size() && fields()[index]->kind() != kit::MessageField::Kind::Subject) {
        ++index;
    }
    auto label = index < fields().size() ? fieldTitleView(index) : nullptr;
    if (!label) {
        return;
    }
    std::string text = fields()[index]->title();
    // With the title "Subject" and the chosen caption "Question" the label reads "Subject
    // (Question):". When no prefix will be sent it reads "Subject:".
    if (prefixIDToSend() && selectedPrefix_) {
        text += " (" + prefixes_[static_cast<std::size_t>(*selectedPrefix_)]["prefixcaption"].stringValue() + ")";
    }
    label->setText(text + ":");
}

void CQMessageController::cancelActionSheet()
{
    // The choice is cleared and then the Done path runs, so the sheet closes and the label shows
    // no prefix.
    selectedPrefix_.reset();
    doneActionSheet();
}

void CQMessageController::actionSheetCancel(kit::ActionSheet& sheet)
{
    // The sheet went away without Done or Cancel: an optional choice counts
    // as cancelled, a required one keeps the first prefix.
    if (&sheet != as_.get()) {
        return;
    }
    asShown_ = false;
    if (!prefixRequired_) {
        selectedPrefix_.reset();
    }
    showChosenPrefix();
}

// This is the popover's counterpart to Done and Cancel: cancelling clears the choice, while done
// keeps the wheel's row.
void CQMessageController::prefixDone(bool cancelled)
{
    asShown_ = false;
    if (cancelled) {
        selectedPrefix_.reset();
    }
    if (popover_) {
        popover_->dismiss(true);
    }
    showChosenPrefix();
}

int CQMessageController::pickerViewNumberOfRowsInComponent(kit::PickerView&, int)
{
    // The wheel shows one row per prefix, and zero rows when the prefixes are not an array.
    return prefixes_.isArray() ? static_cast<int>(prefixes_.size()) : 0;
}

std::string CQMessageController::pickerViewTitleForRow(kit::PickerView&, int row, int)
{
    if (!prefixes_.isArray() || row < 0 || static_cast<std::size_t>(row) >= prefixes_.size()) {
        return {};
    }
    return prefixes_[static_cast<std::size_t>(row)]["prefixcaption"].stringValue();
}

void CQMessageController::pickerViewDidSelectRow(kit::PickerView&, int row, int)
{
    // Every wheel movement takes effect at once. The row is range-checked later, by
    // prefixIDToSend.
    selectedPrefix_ = row;
}

}
