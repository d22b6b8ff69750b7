/*
 * Shows one forum post: a header with the avatar, poster name and date (plus user title, join date
 * and post count on the tablet) above a web view of the post's HTML. initWithPostID starts the
 * fetch. The kPostMode success passes the reply to postReceived, which stores the fields and calls
 * buildScreen(true) to make the views. Rotation calls buildScreen(false), which only moves them.
 * Reply opens a composer through handOver_; composeController sends the reply in kReplyMode. Its
 * success sets reloadOnAppear_ so the post is fetched again once the screen shows. Clicked links
 * in the web view go to the navigator instead of loading in place.
 */
#include "reading/PostViewController.h"

#include "core/ReplyValues.h"
#include "core/BuildSettings.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/DefaultStyleSheet.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "composer/CQMessageController.h"
#include "styledtext/LKStyledTextParser.h"
#include "reading/ThreadTableViewController.h"

namespace cq {

namespace {

// Shown first, and kept when the post gives no avatar URL.
const char* const kNoAvatar = "bundle://noavatar.png";

bool isDecimal(const std::string& text)
{
    // Digits only, from 1 to 18 of them: "123" passes, while "", "-5", "12a" and a 19-digit string
    // fail. Eighteen digits always fit a signed 64-bit integer.
    return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> optionalText(const kit::Value& value)
{
    // Nil stays absent, so buildScreen leaves out the matching tablet label; any other value
    // becomes its text.
    if (value.isNil())
        return std::nullopt;
    return value.stringValue();
}

std::optional<std::int64_t> wholeNumber(const kit::Value& value)
{
    // A value that integerID cannot read gives no id, and the composer gets none for that field.
    const auto id = ReplyValues::integerID(value);
    return id ? std::optional<std::int64_t>(*id) : std::nullopt;
}

std::shared_ptr<kit::Label> clearLabel()
{
    // A single-line label on a clear background, the base of every header label.
    auto label = std::make_shared<kit::Label>();
    label->setBackgroundColor(kit::Color::clear());
    label->setNumberOfLines(1);
    return label;
}

}

// Computes the frames for a w by h area. Tablet: a 30-high strip, a 120-high header below it, and
// the web view from y 150; w 768 and h 1004 give a 758 x 761 web view at (5, 150). Phone: a
// 65-high header, with the poster and date frames widened in landscape; w 320 and h 460 give a 310
// x 302 web view. The web view's height also loses a further 44 and 49.
PostViewController::Layout PostViewController::layoutFor(kit::Idiom idiom, kit::Orientation orientation, double w, double h)
{
    Layout layout;
    if (idiom == kit::Idiom::Tablet) {
        layout.strip = { 0, 0, w, 30 };
        layout.header = { 0, 30, w, 120 };
        layout.avatar = { 10, 40, 100, 100 };
        layout.poster = { 125, 60, 600, 25 };
        layout.date = { 10, 5, 300, 20 };
        layout.userTitle = { 125, 85, 500, 20 };
        layout.joinDate = { w - 420, 45, 400, 20 };
        layout.postCount = { w - 420, 65, 400, 20 };
        layout.webView = { 5, 150, w - 10, h - 150 - 44 - 49 };
        return layout;
    }
    // On the phone, strip and the three user-detail frames keep their defaults; those views are
    // only made on the tablet.
    const bool landscape = kit::isLandscape(orientation);
    layout.header = { 0, 0, w, 65 };
    layout.avatar = { 5, 5, 55, 55 };
    layout.poster = { 65, 5, landscape ? 185.0 : 115.0, 20 };
    layout.date = landscape ? kit::Rect { 270, 5, 200, 20 } : kit::Rect { 180, 5, 130, 20 };
    layout.webView = { 5, 65, w - 10, h - 65 - 44 - 49 };
    return layout;
}

std::shared_ptr<PostViewController> PostViewController::initWithPostID(const std::string& postID, const kit::Value& query)
{
    // The id goes to the plug-in as "postid"; anything but a number is refused.
    if (!isDecimal(postID))
        return nullptr;
    // The fetch starts here, before the screen is shown.
    auto screen = std::make_shared<PostViewController>(postID, query);
    screen->initialLoad();
    return screen;
}

PostViewController::PostViewController(std::string postID, const kit::Value& query)
    : postID_(std::move(postID))
    , replies_(handling())
{
    // A string "title" in the query names the bar; any other value leaves the title alone.
    const auto& title = query["title"];
    if (title.isString())
        navigationItem().setTitle(title.string());
}

PostViewController::~PostViewController()
{
    // The web view may outlive the screen in a presenter's hands.
    if (webView_)
        webView_->setDelegate({});
}

std::shared_ptr<PostViewController> PostViewController::self()
{
    return std::static_pointer_cast<PostViewController>(selfController());
}

ReplyHandler::Handling PostViewController::handling()
{
    // The screen callback lets the handler attach its alerts and loading view to this screen.
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.storesAds = true;
    h.postsCounts = true;
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        if (request.mode() == kReplyMode) {
            // Set first: the screen may appear again as the composer goes.
            reloadOnAppear_ = true;
            // A composer cancelled while its reply went: nothing appears again.
            if (!handOver_.succeeded() && isVisible()) {
                reloadOnAppear_ = false;
                reloadPressed();
            }
        } else if (request.mode() == kPostMode) {
            postReceived(reply["data"]);
        }
    };
    // A post that did not load can be asked for again: the bar offers it.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) { loadFailed(request); };
    h.afterParseErrorAlert = [this](CQFormDataRequest& request) { loadFailed(request); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest& request, const kit::HttpError&) { loadFailed(request); };
    // A refused or failed reply keeps the composer with its text, and Send
    // comes back.
    handOver_.install(h, kReplyMode);
    return h;
}

void PostViewController::loadFailed(CQFormDataRequest& request)
{
    // Only a failed post fetch offers Refresh; reply-mode failures return here unchanged.
    if (request.mode() != kPostMode)
        return;
    // The Refresh button replaces whatever right button was there, Reply included.
    auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
    refresh->setTarget(self(), &PostViewController::reloadPressed);
    navigationItem().setRightBarButtonItem(refresh);
}

// ---- Loading --------------------------------------------------------------------

void PostViewController::initialLoad()
{
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no forum URL nothing is sent.
    if (url.empty())
        return;
    auto request = CQFormDataRequest::requestWithURL(url);
    request->setMode(kPostMode);
    request->setPostValue("cmd", "get_post");
    // signature=1 is sent only when the signature display setting is on.
    if (DataManager::sharedDataManager().pShowSignatures())
        request->setPostValue("signature", "1");
    request->setPostValue("postid", postID_);
    // The reply reaches the success handler in kPostMode.
    replies_.sendList("post", std::move(request));
}

void PostViewController::reloadPressed()
{
    initialLoad();
}

void PostViewController::postReceived(const kit::Value& data)
{
    // Ids and the post count are kept as raw values, because later code needs both their text and
    // nil or whole-number checks.
    forumID_ = data["forum_id"];
    threadID_ = data["thread_id"];
    postHTML_ = data["html"].stringValue();
    postAvatarURL_ = data["avatarurl"].stringValue();
    postUserID_ = data["userid"];
    postUserName_ = data["username"].stringValue();
    postDate_ = data["post_timestamp"].stringValue();
    postQuotable_ = data["quotable"].stringValue();
    postUserTitle_ = optionalText(data["usertitle"]);
    postUserJoinDate_ = optionalText(data["joindate"]);
    postUserNumPosts_ = data["numposts"];
    canPost_ = data["canpost"].boolValue();
    canAttach_ = data["canattach"].boolValue();
    // true rebuilds every view, so a reload replaces the old header and web view.
    buildScreen(true);
}

// ---- Building ------------------------------------------------------------------

std::string PostViewController::baseURLForHTML(const std::string& forumURL)
{
    // Adds a trailing slash so relative links in the post resolve inside the forum's folder:
    // "x/forum" gives "x/forum/", "x/forum/" is unchanged, and an empty URL stays empty.
    if (forumURL.empty() || forumURL.back() == '/')
        return forumURL;
    return forumURL + "/";
}

void PostViewController::removeViews()
{
    // The delegate is cleared first so the outgoing web view no longer calls back into this
    // screen.
    if (webView_)
        webView_->setDelegate({});
    for (const auto& view : { std::static_pointer_cast<kit::View>(webView_), headerView_, headerViewTwo_,
             std::static_pointer_cast<kit::View>(postAvatar_), std::static_pointer_cast<kit::View>(postPosterLabel_),
             std::static_pointer_cast<kit::View>(postDateLabel_), std::static_pointer_cast<kit::View>(postPostUserTitle_),
             std::static_pointer_cast<kit::View>(postPostUserJoinDate_), std::static_pointer_cast<kit::View>(postPostUserNumPosts_) })
        if (view)
            view->removeFromSuperview();
    // Every pointer is left null, which the framing code in buildScreen relies on to skip absent
    // views.
    webView_.reset();
    headerView_.reset();
    headerViewTwo_.reset();
    postAvatar_.reset();
    postPosterLabel_.reset();
    postDateLabel_.reset();
    postPostUserTitle_.reset();
    postPostUserJoinDate_.reset();
    postPostUserNumPosts_.reset();
}

void PostViewController::buildScreen(bool first)
{
    // With first true, all views are built from the stored post and then positioned; with first
    // false, only existing views are moved and the HTML is loaded again.
    auto& device = kit::Device::current();
    const bool tablet = device.isTablet();
    auto screen = device.screenSize();
    // The application frame: the screen below the status bar.
    const double statusBar = kit::Application::shared().isStatusBarHidden() ? 0 : 20;
    // A portrait phone of 320 x 480 with the status bar showing is laid out in 320 x 460.
    const Layout layout = layoutFor(device.idiom, device.orientation, screen.width, screen.height - statusBar);
    auto root = view();

    if (first) {
        // A reload builds the screen anew instead of stacking a second one.
        removeViews();
        auto sheet = kit::StyleSheet::global();
        // Without a DefaultStyleSheet, each styled colour or font falls back to the literal given
        // beside it.
        auto styles = std::dynamic_pointer_cast<DefaultStyleSheet>(sheet);
        if (tablet) {
            headerViewTwo_ = std::make_shared<kit::View>();
            headerViewTwo_->setBackgroundColor(sheet->navigationBarTintColor());
            root->addSubview(headerViewTwo_);
        }
        headerView_ = std::make_shared<kit::View>();
        headerView_->setBackgroundColor(styles ? styles->threadViewPostHeaderBackgroundColor() : kit::Color::white(0.94));
        root->addSubview(headerView_);

        webView_ = std::make_shared<kit::WebView>();
        webView_->setBackgroundColor(kit::Color::whiteColor());
        webView_->setDelegate(std::weak_ptr<kit::WebViewDelegate>(self()));
        root->addSubview(webView_);

        postAvatar_ = std::make_shared<kit::ThumbView>();
        postAvatar_->setBackgroundColor(kit::Color::clear());
        postAvatar_->setContentMode(kit::ContentMode::AspectFit);
        // The default avatar is set first and replaced when the post gave an avatar URL.
        postAvatar_->setThumbURL(kNoAvatar);
        if (!postAvatarURL_.empty())
            postAvatar_->setThumbURL(postAvatarURL_);
        profileURL_.clear();
        if (const auto user = ReplyValues::integerID(postUserID_)) {
            profileURL_ = kit::format("lk://profile/%d", { kit::arg(*user) });
            postAvatar_->addTarget(self(), &PostViewController::avatarPressed);
        }
        root->addSubview(postAvatar_);

        postPosterLabel_ = clearLabel();
        postPosterLabel_->setText(postUserName_);
        postPosterLabel_->setFont(styles ? styles->threadViewUsernameFont() : kit::Font::boldSystem(tablet ? 20 : 14));
        postPosterLabel_->setTextColor(styles ? styles->threadViewUsernameTextColor() : kit::Color::black());
        // On the phone the name shrinks to fit its 115- or 185-point width, down to size 10.
        if (!tablet) {
            postPosterLabel_->setAdjustsFontSizeToFitWidth(true);
            postPosterLabel_->setMinimumFontSize(10);
        }
        root->addSubview(postPosterLabel_);

        postDateLabel_ = clearLabel();
        postDateLabel_->setText(postDate_);
        postDateLabel_->setTextColor(styles ? styles->threadViewDateTextColor() : kit::Color::darkGray());
        postDateLabel_->setAdjustsFontSizeToFitWidth(true);
        postDateLabel_->setMinimumFontSize(8);
        postDateLabel_->setFont(tablet ? kit::Font::boldSystem(12) : kit::Font::system(12));
        postDateLabel_->setTextAlignment(tablet ? kit::TextAlignment::Left : kit::TextAlignment::Right);
        // On the tablet the date sits inside the strip, so its layout frame is relative to the
        // strip, not the root view.
        if (tablet)
            headerViewTwo_->addSubview(postDateLabel_);
        else
            root->addSubview(postDateLabel_);

        if (tablet) {
            // Makes a 12-point label on the root view. Only details the post supplied get one, so
            // absent ones keep null pointers and are skipped when framing.
            auto detail = [&](const kit::Color& color, std::string text, kit::TextAlignment alignment) {
                auto label = clearLabel();
                label->setFont(kit::Font::system(12));
                label->setTextColor(color);
                label->setTextAlignment(alignment);
                label->setText(std::move(text));
                root->addSubview(label);
                return label;
            };
            if (postUserTitle_)
                postPostUserTitle_ = detail(styles ? styles->threadViewUserTitleTextColor() : kit::Color::black(), *postUserTitle_,
                    kit::TextAlignment::Left);
            // The post count shows whenever numposts is not nil, 0 included.
            if (!postUserNumPosts_.isNil())
                postPostUserNumPosts_ = detail(styles ? styles->threadViewUserPostsTextColor() : kit::Color::black(),
                    kit::format(kit::localized("Posts: %@"), { kit::arg(postUserNumPosts_.stringValue()) }), kit::TextAlignment::Right);
            if (postUserJoinDate_)
                postPostUserJoinDate_ = detail(styles ? styles->threadViewUserJoinDateTextColor() : kit::Color::black(),
                    kit::format(kit::localized("Join Date: %@"), { kit::arg(*postUserJoinDate_) }), kit::TextAlignment::Right);
        }

        // Reply shows only when canpost is true; otherwise the right slot is cleared, which also
        // removes a Refresh left by a failed load.
        if (canPost_) {
            auto reply = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Reply);
            reply->setTarget(self(), &PostViewController::replyPressed);
            navigationItem().setRightBarButtonItem(reply);
        } else {
            navigationItem().setRightBarButtonItem(nullptr);
        }
    }

    // Frames are set on every call, so a rotation moves each view to the new layout.
    if (headerViewTwo_)
        headerViewTwo_->setFrame(layout.strip);
    if (headerView_)
        headerView_->setFrame(layout.header);
    if (postAvatar_)
        postAvatar_->setFrame(layout.avatar);
    if (postPosterLabel_)
        postPosterLabel_->setFrame(layout.poster);
    if (postDateLabel_)
        postDateLabel_->setFrame(layout.date);
    if (postPostUserTitle_)
        postPostUserTitle_->setFrame(layout.userTitle);
    if (postPostUserJoinDate_)
        postPostUserJoinDate_->setFrame(layout.joinDate);
    if (postPostUserNumPosts_)
        postPostUserNumPosts_->setFrame(layout.postCount);
    if (webView_) {
        webView_->setFrame(layout.webView);
        // The HTML loads again on every call, rotation included, with the forum URL as base, or an
        // empty base when there is none.
        const auto forum = DataManager::sharedDataManager().forumRequestURL();
        webView_->loadHTMLString(postHTML_, baseURLForHTML(forum.value_or("")));
    }
}

void PostViewController::avatarPressed()
{
    // Does nothing when the post had no readable user id.
    if (!profileURL_.empty())
        kit::Navigator::global()->open(profileURL_);
}

// ---- Quoting --------------------------------------------------------------------

void PostViewController::replyPressed()
{
    // For user "u1" and post 123 on a hub where isVB is true, the body starts [QUOTE="u1;123"]; on
    // other hubs it is [QUOTE="u1"]. The quotable text follows, then two newlines.
    const std::string suffix = DataManager::sharedDataManager().isVB() ? ";" + postID_ : std::string();
    showMessageController(kit::format("[QUOTE=\"%@%@\"]%@[/QUOTE]\n\n",
                              { kit::arg(postUserName_), kit::arg(suffix), kit::arg(postQuotable_) }),
        CQMessageController::kReply);
}

void PostViewController::showMessageController(const std::string& body, int messageType)
{
    // Forum and thread ids go in only when they read as whole numbers.
    auto composer = CQMessageController::initWithForumID(wholeNumber(forumID_), wholeNumber(threadID_));
    composer->setCQdelegate(std::weak_ptr<CQMessageControllerDelegate>(self()));
    composer->setBody(body);
    composer->setCanAttach(canAttach_);
    composer->setPostType(messageType);
    // handOver_ presents the composer; its succeeded() is what the reply-mode success handler
    // checks.
    handOver_.present(*this, composer);
}

void PostViewController::composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no forum URL the hand-over is marked failed and nothing is sent.
    if (url.empty()) {
        handOver_.failed();
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    auto* post = dynamic_cast<CQMessageController*>(&composer);
    auto request = CQFormDataRequest::requestWithURL(url);
    request->setMode(kReplyMode);
    // A composer that is not a CQMessageController sends 0 as the start time and, on isPHPBB hubs,
    // no attachment ids.
    request->setPostValue("poststarttime", post ? post->postStartTime() : 0);
    request->setPostValue("cmd", "post_reply");
    // The fields depend on the forum type. isPHPBB sends forumid, threadid and attachmentids but
    // no postid. isMYBB sends threadid and postid. Any other type sends only postid.
    if (hub.isPHPBB())
        request->setPostValue("forumid", forumID_.stringValue());
    if (hub.isPHPBB() || hub.isMYBB())
        request->setPostValue("threadid", threadID_.stringValue());
    if (!hub.isPHPBB())
        request->setPostValue("postid", postID_);
    if (hub.isPHPBB())
        request->setPostValue("attachmentids", post ? post->joinedAttachmentIDs() : std::string());
    // The first field's text is the message when that field exists; otherwise the composer's body
    // is sent.
    request->setPostValue("message", !fields.empty() && fields.front() ? fields.front()->text() : composer.body());
    // The stored default signature is added only when the send-signature setting is on.
    if (hub.pSendSignature())
        request->setPostValue("sig", hub.pDefaultSignature());
    // The thread screen's replies to this thread are the same command, and
    // its page shows them.
    handOver_.send(replies_, { "post", "thread " + threadID_.stringValue(), {}, ThreadTableViewController::pageListOf(threadID_.intValue()) },
        std::move(request));
}

// ---- Links ----------------------------------------------------------------------

std::string PostViewController::linkTarget(const std::string& url) const
{
    auto& hub = DataManager::sharedDataManager();
    // Relative links resolve against the web view's base URL; a link that cannot be resolved is
    // used as written.
    const std::string base = webView_ ? webView_->baseURL() : std::string();
    const std::string target = kit::URL::resolve(base, url).value_or(url);
    // The rule of links in posts: only web links that leave the forum go by
    // the affiliate service, and only when the check-in set it up.
    return LKStyledTextParser::rewriteLink(target, hub.viglinkSubID(), hub.viglinkAPIKey(), hub.forumRequestURL().value_or(""),
        BuildSettings::current().affiliateHost);
}

bool PostViewController::webViewShouldStartLoad(kit::WebView&, const std::string& url, NavigationType type)
{
    // Only clicked links are taken over; other loads, such as the post's own HTML, go ahead.
    if (type != NavigationType::LinkClicked)
        return true;
    // keep holds a strong reference so this screen stays alive for the rest of the call while the
    // navigator opens the link.
    auto keep = self();
    // The page itself never follows a link: the navigator opens what the
    // content rules allow.
    kit::Navigator::global()->openFromContent(linkTarget(url));
    return false;
}

// ---- Appearing and rotating ---------------------------------------------------------

void PostViewController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // Reloads once after a reply from this screen. The flag is cleared before reloading so a later
    // appearance does not fetch again.
    if (reloadOnAppear_) {
        reloadOnAppear_ = false;
        reloadPressed();
    }
}

bool PostViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    // Which orientations are allowed is left to the shared settings.
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void PostViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::ViewController::didRotateFromInterfaceOrientation(from);
    // After a turn the existing views are moved to the new layout, not rebuilt.
    buildScreen(false);
}

}
