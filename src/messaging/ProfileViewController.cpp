/*
 * Shows one forum user's profile and, on the own profile, lets the user replace the avatar.
 * Building always follows the same path: initialLoad clears the view, then builds either an error
 * view or the header, segment screens and toolbar, then reloadPressed sends "get_profile". The
 * reply goes through the ReplyHandler hooks from handling() into profileReceived, which stores the
 * fields and pushes them into the segment screens before updateScreen refreshes the header. error_
 * decides which view initialLoad builds and is cleared by reloadPressed and refreshProfileOnLogin
 * before a rebuild. Avatar replacement runs action sheet, then image picker, then uploadAvatar,
 * with sheetSources_ linking the sheet's buttons to picker sources.
 */
#include "messaging/ProfileViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/PictureUpload.h"
#include "core/ScaleAndRotateImage.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/TabBarItem.h"
#include "messaging/ProfilePhotosAlbumsViewController.h"
#include "messaging/ProfileProfileViewController.h"
#include "messaging/UISegmentsController.h"

#include <algorithm>

namespace cq {

namespace {

// Height shared by the bottom toolbar and the space layout leaves free for it under the segment
// area.
constexpr double kToolbarHeight = 44;
const char* const kNoAvatar = "bundle://noavatar.png";

bool isTablet()
{
    return kit::Device::current().isTablet();
}

// White bold text with the header's soft shadow.
std::shared_ptr<kit::Label> headerLabel(double size)
{
    auto label = std::make_shared<kit::Label>();
    label->setFont(kit::Font::boldSystem(size));
    label->setTextColor(kit::Color::white());
    label->setBackgroundColor(kit::Color::clear());
    label->setShadowColor(kit::Color::white(0, 0.35));
    label->setShadowOffset({ 2, 2 });
    return label;
}

// Accepts 1 to 18 ASCII digits only: "42" passes, while "", "-4", "4a" or a 19-digit id fail.
bool isDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field's value as shown: text as it is, a number as its decimal text.
std::string fieldText(const kit::Value& value)
{
    // Any other kind of value, such as a list or null, shows as an empty string.
    if (value.isString())
        return value.string();
    if (value.isInt() || value.isReal())
        return value.stringValue();
    return {};
}

}

// The route's url and query are ignored; the screen has no user id, so it is the own profile.
std::shared_ptr<ProfileViewController> ProfileViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    auto screen = std::make_shared<ProfileViewController>(std::nullopt);
    screen->tabBarItem()->setImage("tabProfile.png");
    return screen;
}

std::shared_ptr<ProfileViewController> ProfileViewController::initWithUserID(const std::string& userID, const kit::Value&)
{
    // The id goes to the plug-in as "userid"; anything but a number is refused.
    if (!isDecimal(userID))
        return nullptr;
    return std::make_shared<ProfileViewController>(userID);
}

// replies_ is built from handling(), whose hooks capture this; the notification observer does too
// and is held in refreshObserver_ for the screen's lifetime.
ProfileViewController::ProfileViewController(std::optional<std::string> userID)
    : userID_(std::move(userID))
    , replies_(handling())
{
    setTitle(kit::localized("Profile"));
    // A "refreshProfile" notification clears any error and rebuilds, but only once the view
    // exists; before that, viewDidLoad does the first build.
    refreshObserver_ = kit::NotificationCenter::defaultCenter().addObserver("refreshProfile", [this](const kit::Notification&) {
        refreshProfileOnLogin();
    });
}

ProfileViewController::~ProfileViewController() = default;

std::shared_ptr<ProfileViewController> ProfileViewController::self()
{
    return std::static_pointer_cast<ProfileViewController>(selfController());
}

ReplyHandler::Handling ProfileViewController::handling()
{
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    // The reply handler presents its alerts from this screen.
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.postsCounts = true;
    h.hideLoading = [this] {
        if (hud_)
            hud_->hide(true);
    };
    // keep holds a strong reference so the screen outlives the work below, which may rebuild it.
    // Replies are told apart by the tag the request was sent with.
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        auto keep = self();
        if (request.mode() == kProfileTag) {
            profileReceived(reply["data"]);
        } else if (request.mode() == kAvatarTag) {
            // The image cache is emptied before the profile is fetched again, so the new avatar is
            // loaded rather than a cached old picture.
            kit::ImageCache::shared().removeAll(true);
            reloadPressed();
        }
    };
    // A refused profile shows its message in place of the screen.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value& reply) {
        if (request.mode() != kProfileTag)
            return;
        auto keep = self();
        // Only replies tagged as profile requests reach this point; an empty message falls back to
        // a generic text, and initialLoad then builds the error view because error_ is no longer
        // empty.
        error_ = reply["message"].stringValue();
        if (error_.empty())
            error_ = kit::localized("The profile could not be loaded.");
        initialLoad();
    };
    return h;
}

void ProfileViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    initialLoad();
}

void ProfileViewController::refreshProfileOnLogin()
{
    auto keep = self();
    error_.clear();
    if (isViewLoaded())
        initialLoad();
}

// The segment navigation controller is the only child reported; before buildSegments, or after an
// error build, there is none.
std::vector<std::shared_ptr<kit::ViewController>> ProfileViewController::visibleChildren() const
{
    if (segmentNavigation_)
        return { segmentNavigation_ };
    return {};
}

// ---- Building ------------------------------------------------------------------

void ProfileViewController::initialLoad()
{
    // Replies still pending from an earlier build are cancelled first, so none of them fill views
    // that are about to be replaced.
    auto keep = self();
    auto& hub = DataManager::sharedDataManager();
    replies_.cancelAll();
    // A visible segment navigation gets its disappear call before being dropped, so its screens
    // see a balanced appearance cycle.
    if (segmentNavigation_ && segmentNavigation_->isVisible())
        segmentNavigation_->disappear(false);
    segmentsController_.reset();
    segmentNavigation_.reset();
    segmentScreens_.clear();

    // Every build starts from an empty view, so nothing piles up.
    auto root = view();
    // The subviews are copied into a new vector first, since removeFromSuperview changes the list
    // being walked.
    for (const auto& old : std::vector<std::shared_ptr<kit::View>>(root->subviews()))
        old->removeFromSuperview();
    header_.reset();
    avatarView_.reset();
    nameLabel_.reset();
    stateLabel_.reset();
    errorLabel_.reset();
    toolbar_.reset();
    segmentedControl_.reset();
    root->setBackgroundColor(std::nullopt);

    // The refresh button is offered only while signed in; signed out, the button is removed.
    if (hub.loggedIn()) {
        auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
        refresh->setTarget(self(), &ProfileViewController::reloadPressed);
        navigationItem().setRightBarButtonItem(refresh);
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
    // Signed out, only the own profile fails here; another user's profile is still requested.
    if (!hub.loggedIn() && !userID_)
        error_ = kit::localized("You must be logged in to view your profile.");

    // A new overlay is made on every build, because the old one was removed with the other
    // subviews; it is raised to the front after building so it covers the new views.
    hud_ = kit::ProgressOverlay::over(root);
    if (!error_.empty()) {
        buildErrorView();
        root->bringSubviewToFront(hud_.get());
        return;
    }
    buildHeader();
    buildSegments();
    root->bringSubviewToFront(hud_.get());
    updateScreen();
    // If the screen is already on show, the new segment navigation would miss its appearance call,
    // so it is sent here.
    if (isVisible())
        segmentNavigation_->appear(false);
    // error_ is empty at this point, so reloadPressed goes straight to the request.
    reloadPressed();
}

void ProfileViewController::buildErrorView()
{
    auto root = view();
    root->setBackgroundColor(kit::Color::darkGray());
    errorLabel_ = headerLabel(isTablet() ? 20 : 14);
    errorLabel_->setTextAlignment(kit::TextAlignment::Center);
    errorLabel_->setText(error_);
    root->addSubview(errorLabel_);
    layout();
}

double ProfileViewController::headerHeight() const
{
    return isTablet() ? 160 : 80;
}

kit::Rect ProfileViewController::avatarFrame() const
{
    // The avatar sits 5 points in from the header's corner: 140 points square in a 160-point
    // header on a tablet, 70 in 80 otherwise.
    const double side = isTablet() ? 140 : 70;
    return { 5, 5, side, side };
}

void ProfileViewController::buildHeader()
{
    auto root = view();
    header_ = std::make_shared<kit::View>();
    header_->setBackgroundColor(kit::Color::darkGray());
    root->addSubview(header_);

    avatarView_ = std::make_shared<kit::ThumbView>(avatarFrame());
    avatarView_->setStyleName("profileAvatar:");
    avatarView_->setBackgroundColor(kit::Color::clear());
    avatarView_->setThumbURL(kNoAvatar);
    avatarView_->addTarget(self(), &ProfileViewController::profileAvatarClicked);
    header_->addSubview(avatarView_);

    nameLabel_ = headerLabel(20);
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    header_->addSubview(nameLabel_);
    stateLabel_ = headerLabel(14);
    stateLabel_->setAdjustsFontSizeToFitWidth(true);
    header_->addSubview(stateLabel_);
}

void ProfileViewController::buildSegments()
{
    auto& hub = DataManager::sharedDataManager();
    auto root = view();
    auto me = self();

    auto profile = std::make_shared<ProfileProfileViewController>();
    profile->setUserID(userID_);
    profile->setProfileViewController(me);
    segmentScreens_.push_back(profile);
    if (hub.albumsEnabled()) {
        auto albums = std::make_shared<ProfilePhotosAlbumsViewController>();
        albums->setUserID(userID_);
        albums->setProfileViewController(me);
        segmentScreens_.push_back(albums);
    }

    segmentNavigation_ = std::make_shared<kit::NavigationController>();
    segmentNavigation_->setNavigationBarHidden(true);
    root->addSubview(segmentNavigation_->view());

    // Segment screens are in fixed order: the profile screen first, then the albums screen only
    // when albums are enabled, so segment 0 is always the profile.
    segmentsController_ = UISegmentsController::initWithNavigationController(segmentNavigation_, segmentScreens_);
    std::vector<std::string> titles;
    for (const auto& screen : segmentScreens_)
        titles.push_back(screen->title());
    segmentedControl_ = std::make_shared<kit::SegmentedControl>(titles);
    segmentedControl_->setStyle(kit::SegmentedControl::Style::Bar);
    // The control holds the segments controller only weakly, so it does not keep the controller
    // alive after initialLoad resets it.
    std::weak_ptr<UISegmentsController> segments = segmentsController_;
    segmentedControl_->addTarget(segmentsController_, [segments](kit::Control& control) {
        if (auto s = segments.lock())
            s->indexDidChangeForSegmentedControl(static_cast<kit::SegmentedControl&>(control));
    }, kit::ControlEvent::ValueChanged);

    toolbar_ = std::make_shared<kit::Toolbar>();
    toolbar_->setBarStyle(kit::Toolbar::BarStyle::Black);
    toolbar_->setTranslucent(false);
    toolbar_->setItems({ kit::BarButtonItem::flexibleSpace(), kit::BarButtonItem::withCustomView(segmentedControl_),
        kit::BarButtonItem::flexibleSpace() });
    root->addSubview(toolbar_);
    layout();

    // Segment 0 is selected in code and the change reported directly, so the profile screen shows
    // at once.
    segmentedControl_->setSelectedSegmentIndex(0);
    segmentsController_->indexDidChangeForSegmentedControl(*segmentedControl_);
}

void ProfileViewController::layout()
{
    // Width comes from the screen size and height from the root view's frame; every part is
    // optional, since an error build has only the label and overlay.
    const double width = kit::Device::current().screenSize().width;
    auto root = view();
    const double height = root->frame().height;
    if (errorLabel_)
        errorLabel_->setFrame({ 10, 10, width - 20, 40 });
    if (header_) {
        header_->setFrame({ 0, 0, width, headerHeight() });
        // The name and state labels start to the right of the avatar: at x 160 past a 145-point
        // edge on a tablet, or x 85 past 75 otherwise.
        const double x = isTablet() ? 160 : 85;
        nameLabel_->setFrame({ x, isTablet() ? 55.0 : 15.0, width - 95, 25 });
        stateLabel_->setFrame({ x, isTablet() ? 80.0 : 40.0, width - 95, 25 });
    }
    if (toolbar_)
        toolbar_->setFrame({ 0, height - kToolbarHeight, width, kToolbarHeight });
    if (segmentNavigation_) {
        // The segment area fills the space between header and toolbar, at least zero: a 416-point
        // phone view gives 416 - 80 - 44 = 292 points.
        const kit::Rect area { 0, headerHeight(), width, std::max(0.0, height - headerHeight() - kToolbarHeight) };
        segmentNavigation_->view()->setFrame(area);
        // Each view the navigation shows is stretched to the whole area, since its bar is hidden.
        for (const auto& shown : segmentNavigation_->view()->subviews())
            shown->setFrame({ 0, 0, area.width, area.height });
    }
    if (hud_)
        hud_->setFrame(root->bounds());
}

bool ProfileViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ProfileViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::ViewController::didRotateFromInterfaceOrientation(from);
    const auto size = kit::Device::current().screenSize();
    auto root = view();
    // The root view takes the new screen size while keeping its origin, then every part is laid
    // out again.
    root->setFrame({ root->frame().x, root->frame().y, size.width, size.height });
    layout();
}

void ProfileViewController::updateScreen()
{
    if (avatarView_) {
        // The thumb is cleared before being set, and shows the bundled placeholder while no avatar
        // URL is known.
        avatarView_->setThumbURL({});
        avatarView_->setThumbURL(avatarURL_.empty() ? std::string(kNoAvatar) : avatarURL_);
    }
    if (stateLabel_) {
        // Codes 2, 1 and 0 mean hidden, online and offline; any other value leaves the label's
        // text and colour as they were.
        switch (userOnline_) {
        case 2:
            stateLabel_->setText(kit::localized("Online - Hidden"));
            stateLabel_->setTextColor(kit::Color::yellow());
            break;
        case 1:
            stateLabel_->setText(kit::localized("Online"));
            stateLabel_->setTextColor(kit::Color::green());
            break;
        case 0:
            stateLabel_->setText(kit::localized("Offline"));
            stateLabel_->setTextColor(kit::Color::red());
            break;
        default:
            break;
        }
    }
    if (nameLabel_)
        nameLabel_->setText(username_);
}

// ---- The profile ---------------------------------------------------------------

void ProfileViewController::reloadPressed()
{
    // keep holds the screen for the duration, since initialLoad may be called below.
    auto keep = self();
    // The error view has no header or segments to fill: build them again
    // (a signed-out own profile shows its message again).
    if (!error_.empty()) {
        error_.clear();
        initialLoad();
        return;
    }
    // Without a user id the request carries no "userid", and the forum answers with the signed-in
    // user's own profile.
    if (userID_)
        replies_.sendList("profile", CQFormDataRequest::forumRequestURL(), kProfileTag,
            { { "cmd", "get_profile" }, { "userid", *userID_ } });
    else
        replies_.sendList("profile", CQFormDataRequest::forumRequestURL(), kProfileTag, { { "cmd", "get_profile" } });
}

void ProfileViewController::profileReceived(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    // Optional keys overwrite a value only when present, so a reply without them keeps earlier
    // values; the username is always replaced, even with an empty string.
    if (data.has("avatarurl"))
        avatarURL_ = data["avatarurl"].stringValue();
    username_ = data["username"].stringValue();
    if (data.has("online"))
        userOnline_ = data["online"].intValue();
    if (data.has("ban"))
        canBan_ = data["ban"].boolValue();
    if (data.has("avatar_upload"))
        canUploadAvatar_ = data["avatar_upload"].boolValue();
    // A maximum avatar width or height turns resizing on, but an explicit "avatar_resize", read
    // after them, has the last word.
    if (data.has("avatar_max_width")) {
        avatarWidth_ = data["avatar_max_width"].intValue();
        resizeAvatar_ = true;
    }
    if (data.has("avatar_max_height")) {
        avatarHeight_ = data["avatar_max_height"].intValue();
        resizeAvatar_ = true;
    }
    if (data.has("avatar_resize"))
        resizeAvatar_ = data["avatar_resize"].boolValue();

    groups_.clear();
    // When the forum supports the feature checked here, the field groups come as sent; otherwise
    // one "about" group is built from the older flat keys.
    if (hub.featureSupported("1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0")) {
        for (const auto& group : data["groups"].items()) {
            FieldGroup g { group["name"].stringValue(), {} };
            for (const auto& field : group["values"].items())
                g.values.push_back({ field["name"].stringValue(), fieldText(field["value"]) });
            groups_.push_back(std::move(g));
        }
    } else {
        FieldGroup about { "about", {} };
        if (data.has("posts"))
            about.values.push_back({ kit::localized("Posts"), data["posts"].stringValue() });
        if (data.has("joindate"))
            about.values.push_back({ kit::localized("Join Date"), data["joindate"].stringValue() });
        // The trader rating shows only when both parts exist, as "score, percent": score "12" and
        // percent "100" give "12, 100".
        if (data.has("itrader_score") && data.has("itrader_percent"))
            about.values.push_back({ kit::localized("Trader Rating"),
                kit::format("%@, %@", { kit::arg(data["itrader_score"].stringValue()), kit::arg(data["itrader_percent"].stringValue()) }) });
        // An "about" group with no values is left out, so the table shows no empty section.
        if (!about.values.empty())
            groups_.push_back(std::move(about));
    }

    auto me = self();
    if (auto profile = getViewController<ProfileProfileViewController>()) {
        // The user id is pushed only when set, so the segment screens of the own profile keep an
        // empty id.
        if (userID_)
            profile->setUserID(userID_);
        profile->setUsername(username_);
        profile->setCanBan(canBan_);
        profile->setGroups(groups_);
        profile->setProfileViewController(me);
        profile->updateTableWithData();
    }
    if (auto albums = getViewController<ProfilePhotosAlbumsViewController>()) {
        if (userID_)
            albums->setUserID(userID_);
        albums->setProfileViewController(me);
    }
    updateScreen();
}

// ---- The avatar ------------------------------------------------------------------

void ProfileViewController::profileAvatarClicked()
{
    // The sheet opens only on the own profile and only when the forum allows avatar uploads.
    if (!canUploadAvatar_ || userID_)
        return;
    // sheetSources_ is rebuilt in the same order as the buttons, so a button's index is also its
    // index in sheetSources_; with no source available the sheet offers only Cancel.
    sheetSources_.clear();
    std::vector<std::string> buttons;
    if (kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::Camera)) {
        buttons.push_back(kit::localized("From Camera"));
        sheetSources_.push_back(kit::ImagePickerController::SourceType::Camera);
    }
    if (kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::PhotoLibrary)) {
        buttons.push_back(kit::localized("From Library"));
        sheetSources_.push_back(kit::ImagePickerController::SourceType::PhotoLibrary);
    }
    auto sheet = kit::ActionSheet::make(kit::localized("Upload a New Avatar ..."), self(), kit::localized("Cancel"), std::nullopt, buttons);
    if (isTablet())
        sheet->showFromRect(avatarView_ ? avatarView_->frame() : avatarFrame(), view(), true);
    else
        sheet->showInView(view());
}

void ProfileViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet&, int buttonIndex)
{
    // An index with no matching source button, such as one outside sheetSources_, does nothing.
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(sheetSources_.size()))
        return;
    auto picker = std::make_shared<kit::ImagePickerController>();
    picker->setSourceType(sheetSources_[static_cast<std::size_t>(buttonIndex)]);
    picker->setAllowsEditing(true);
    picker->setDelegate(self());
    // On a tablet the picker shows in a popover anchored to the avatar; elsewhere it is presented
    // modally.
    if (isTablet()) {
        popover_ = kit::Popover::make(picker);
        popover_->setDelegate(self());
        popover_->presentFromRect(avatarView_ ? avatarView_->frame() : avatarFrame(), view(), true);
    } else {
        presentModalViewController(picker, true);
    }
}

void ProfileViewController::closePicker(kit::ImagePickerController& picker)
{
    // A live popover_ means the picker was shown in a popover; otherwise it was presented modally.
    if (popover_) {
        popover_->dismiss(true);
        popover_.reset();
    } else {
        picker.dismissModalViewController(true);
    }
}

void ProfileViewController::imagePickerController(kit::ImagePickerController& picker, const kit::ImagePickerResult& info)
{
    auto keep = self();
    closePicker(picker);
    // Without an edited picture the one as taken goes up.
    uploadAvatar(info.editedImage.value_or(info.originalImage));
}

void ProfileViewController::popoverControllerDidDismissPopover(kit::Popover&)
{
    // Dropping the popover here, after it is dismissed by a tap outside it, keeps closePicker from
    // later treating a modal picker as a popover.
    popover_.reset();
}

void ProfileViewController::imagePickerControllerDidCancel(kit::ImagePickerController& picker)
{
    auto keep = self();
    closePicker(picker);
}

void ProfileViewController::uploadAvatar(const kit::Image& picked)
{
    if (hud_) {
        hud_->setText(kit::localized("Resizing and Uploading..."));
        hud_->show(true);
    }
    // The picture is scaled and rotated only when the profile asked for resizing, using the
    // maximum avatar size received with it.
    const kit::Image image = resizeAvatar_ ? scaleAndRotateImage(picked, avatarMaxSide(avatarWidth_, avatarHeight_)) : picked;
    auto request = PictureUpload::pngRequest(CQFormDataRequest::forumRequestURL(), kAvatarTag, image, "upload");
    // When no request can be built, the overlay shown above is hidden and an alert is shown
    // instead.
    if (!request) {
        if (hud_)
            hud_->hide(true);
        kit::AlertView::make(kit::localized("Error"), kit::localized("The picture could not be prepared for upload."), {},
            kit::localized("OK"))
            ->show();
        return;
    }
    request->setPostValue("cmd", "upload_avatar");
    // One new avatar at a time.
    if (!replies_.sendCommand({ "upload_avatar", "own avatar", {}, "profile" }, std::move(request)) && hud_)
        hud_->hide(true);
}

}
