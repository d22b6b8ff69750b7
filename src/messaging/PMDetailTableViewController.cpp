/*
 * Shows one private message as a single post row and lets the user answer it in a composer.
 * initWithPMID checks the id, builds the screen and then calls start. start registers the
 * picture-tap observer and the Reply button, then sends the "get_pm" request. Replies come back
 * through the ReplyHandler made by handling(). A load-mode success stores the reply's data in
 * pmData_ and rebuilds the table; a send-mode success reports to the composer hand-over and asks
 * the folder lists to reload. photoData_ is rebuilt with every table, so a tapped thumbnail opens
 * the browser on the current message's pictures.
 */
#include "messaging/PMDetailTableViewController.h"

#include "core/ReplyValues.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/PullToRefreshDelegate.h"
#include "core/RouteIDs.h"
#include "core/StringDecode.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "messaging/PMTableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "rows/ThreadTableBuilder.h"
#include "rows/ThreadTableDataSource.h"
#include "styledtext/LKStyledText.h"

namespace cq {

std::shared_ptr<PMDetailTableViewController> PMDetailTableViewController::initWithPMID(const std::string& pmID, const kit::Value& query)
{
    // The id goes to the plug-in as "pmid": only a whole number opens.
    const auto id = decimalID(pmID);
    // When decimalID yields nothing, no screen is built and the caller gets null.
    if (!id)
        return nullptr;
    // pmID_ holds the parsed number printed again with std::to_string, not the string as it was
    // given.
    auto screen = std::make_shared<PMDetailTableViewController>(std::to_string(*id), query);
    // start runs only after make_shared, because it takes shared and weak pointers to the screen
    // through self().
    screen->start();
    return screen;
}

// A "folderid" that is not a whole number falls back to 0. The "title" query value becomes the
// navigation title.
PMDetailTableViewController::PMDetailTableViewController(std::string pmID, const kit::Value& query)
    : seed_(LKThumbViewWithDefault::newSeed())
    , pmID_(std::move(pmID))
    , folderID_(ReplyValues::integerID(query["folderid"]).value_or(0))
    , replies_(handling())
{
    setVariableHeightRows(true);
    setShowTableShadows(true);
    navigationItem().setTitle(query["title"].stringValue());
}

void PMDetailTableViewController::start()
{
    // The observer holds only a weak pointer, so a tap notification that arrives after the screen
    // is gone does nothing. The notification name is keyed by seed_, the same seed that is passed
    // to the styled body and to the post row.
    std::weak_ptr<PMDetailTableViewController> weak = self();
    imageObserver_ = kit::NotificationCenter::defaultCenter().addObserver(LKThumbViewWithDefault::tapNotificationName(seed_),
        [weak](const kit::Notification& n) {
            if (auto screen = weak.lock())
                screen->imageThumbnailClicked(n.object);
        });
    auto reply = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Reply);
    reply->setTarget(self(), &PMDetailTableViewController::replyPressed);
    navigationItem().setRightBarButtonItem(reply);
    // The first load uses reloadPressed, the same path that a pull on the table takes.
    reloadPressed();
}

void PMDetailTableViewController::reloadPressed()
{
    // Requests under the list name "message" are the ones that isLoadingList and viewDidLoad
    // check. kLoadMode lets succeeded tell this reply apart from a sent reply.
    replies_.sendList("message", CQFormDataRequest::forumRequestURL(), kLoadMode, { { "cmd", "get_pm" }, { "pmid", pmID_ } });
    showLoading(true);
}

bool PMDetailTableViewController::isLoadingList() const
{
    return replies_.isLoading("message");
}

std::shared_ptr<kit::TableViewDelegate> PMDetailTableViewController::createDelegate()
{
    return std::make_shared<PullToRefreshDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

std::shared_ptr<PMDetailTableViewController> PMDetailTableViewController::self()
{
    return std::static_pointer_cast<PMDetailTableViewController>(selfController());
}

ReplyHandler::Handling PMDetailTableViewController::handling()
{
    // The handler is a member: these calls never outlive the screen.
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.postsCounts = true;
    h.hideLoading = [this] { showLoading(false); };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { succeeded(request, reply); };
    // handOver_ gets h with kSendMode before h is returned to the replies_ constructor, so its
    // part is in the handler from the start.
    handOver_.install(h, kSendMode);
    return h;
}

void PMDetailTableViewController::showLoading(bool show)
{
    // Before the view exists there is nothing to cover. viewDidLoad shows the label later if the
    // request is still running.
    if (!isViewLoaded())
        return;
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::WhiteBezel, kit::localized("Loading..."))
                        : nullptr);
}

void PMDetailTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    // A clear 10-point footer sits under the single row.
    auto footer = std::make_shared<kit::View>(kit::Rect { 0, 0, 320, 10 });
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
    if (replies_.isLoading("message"))
        showLoading(true);
}

void PMDetailTableViewController::succeeded(CQFormDataRequest& request, const kit::Value& reply)
{
    // keep holds a strong reference to the screen until the method returns.
    auto keep = self();
    if (request.mode() == kSendMode) {
        handOver_.succeeded();
        kit::Application::shared().announce(kit::localized("Message sent."));
        // The lists below show the folders: the sent message is in Sent Items now.
        kit::NotificationCenter::defaultCenter().post("reloadPMs");
        return;
    }
    // A reply of any other mode is ignored.
    if (request.mode() != kLoadMode)
        return;
    // A page view is recorded only when the request carries a pmid post value; for example, pmid
    // "42" records "/pm/42".
    if (const auto pmid = request.getPostValueForKey("pmid"))
        DataManager::sharedDataManager().googleAnalyticsPageview("/pm/" + *pmid);
    // A reply without an object under "data" leaves an empty object. The table still builds, with
    // blank texts and the default avatar.
    pmData_ = reply["data"].isObject() ? reply["data"] : kit::Value::object();
    updateTableWithData();
}

std::string PMDetailTableViewController::bodyMarkup(const kit::Value& message, bool sentFolder)
{
    // Nil fields are read as empty strings.
    std::string body = message["message"].isNil() ? std::string() : message["message"].stringValue();
    if (sentFolder) {
        const std::string recipients = message["to_usernames"].isNil() ? std::string() : message["to_usernames"].stringValue();
        // Only the recipients are XML-escaped, because the body is already markup. For example,
        // recipients "a&b" become "a&amp;b" inside the gray span, followed by two line breaks and
        // the body.
        body = kit::format("<span class=\"lightGray\">%@%@</span><br/><br/>%@",
            { kit::arg(kit::localized("Originally sent to: ")), kit::arg(escapeXMLEntities(recipients)), kit::arg(body) });
    }
    // parseSmilies works on the whole assembled markup, recipients line included.
    return DataManager::parseSmilies(body);
}

void PMDetailTableViewController::updateTableWithData()
{
    auto& hub = DataManager::sharedDataManager();
    // photoData_ is cleared on every update, so a second load does not append to the previous
    // entries.
    photoData_ = kit::Value::array();
    // sent decides whether the body gets the recipients line. sentFolder() gives 2 or -1 depending
    // on the forum type.
    const bool sent = folderID_ == PMTableViewController::sentFolder();

    // Messages have their own picture rule: the newer plug-ins of vBulletin
    // and phpBB list attachments by their full address only, and a picture
    // in the body without a thumbnail gets the forum's thumbnail proxy.
    auto rules = ThreadTableBuilder::PictureRules::current();
    const auto& version = hub.forumVersion();
    // A versionCompare result of 0 or more means the version is at or above the threshold; for
    // example, "1.5.0" and "1.6.2" both qualify for the isVB case.
    rules.newerImageMode = (hub.isVB() && DataManager::versionCompare(version, std::string("1.5.0")) >= 0)
        || (hub.isPHPBB() && DataManager::versionCompare(version, std::string("1.1.0")) >= 0);
    rules.remoteThumbnailer = true;
    rules.tablet = false;
    // pictures yields the browser entries and the image map that textFromXHTML uses to match the
    // pictures in the body.
    auto pictures = ThreadTableBuilder::pictures(pmData_, rules);
    for (auto& photo : pictures.photos)
        photoData_.push(std::move(photo));

    auto body = LKStyledText::textFromXHTML(bodyMarkup(pmData_, sent), true, true, seed_, pictures.imageMap, hub.viglinkSubID(),
        hub.viglinkAPIKey(), hub.forumRequestURL().value_or(""));
    const auto& avatar = pmData_["avatarurl"];
    // An avatar that is not a string, or not an image address, falls back to the bundled
    // placeholder.
    std::string avatarURL = avatar.isString() && ReplyValues::isImageAddress(avatar.string()) ? avatar.string() : "bundle://noavatar.png";
    auto text = [this](const char* key) { return pmData_[key].isNil() ? std::string() : pmData_[key].stringValue(); };
    auto item = PostTableItem::itemWithText(text("title"), std::move(body), text("username"), pmData_["userid"], text("pm_timestamp"),
        kit::Value(false), std::move(avatarURL), PostTableItem::stringList(pmData_["images"]),
        PostTableItem::stringList(pmData_["image_thumbs"]), 0);
    // The online mark is set only when the field is present; otherwise the item keeps its default.
    if (!pmData_["online"].isNil())
        item->setUserOnline(pmData_["online"].intValue());
    item->setIsPM(true);
    item->setSeed(seed_);
    // The table has one section with an empty title, holding the one row.
    setDataSource(ThreadTableDataSource::make({ { item } }, { "" }));
}

void PMDetailTableViewController::imageThumbnailClicked(const kit::Value& object)
{
    // When photoBrowserQuery returns no query, nothing opens.
    auto query = LKThumbViewWithDefault::photoBrowserQuery(object, photoData_);
    if (query)
        kit::Navigator::global()->open("lk://photoView", *query, true);
}

void PMDetailTableViewController::replyPressed()
{
    // While a composer is already presented through the hand-over, a second one is not opened.
    if (handOver_.composer())
        return;
    auto text = [this](const char* key) { return pmData_[key].isNil() ? std::string() : pmData_[key].stringValue(); };
    auto to = kit::MessageField::recipients(kit::localized("To"), true);
    to->setPlaceholder(kit::localized("Separate recipients with ;"));
    to->setText(text("username"));
    auto subject = kit::MessageField::subject(kit::localized("Subject"), true);
    // The subject is "Re: " followed by the title; for example, title "Hello" gives "Re: Hello".
    subject->setText(kit::format("Re: %@", { kit::arg(text("title")) }));
    auto composer = std::make_shared<kit::MessageController>();
    composer->setFields({ to, subject });
    // A message without its quotable text quotes nothing rather than "(null)".
    composer->setBody(kit::format("[QUOTE=%@]%@[/QUOTE]\n\n", { kit::arg(text("username")), kit::arg(text("quotable")) }));
    // Index 2 follows the two fields and is the body, which composeController also reads as
    // text(2). The cursor therefore starts in the body, after the quote.
    composer->setFirstResponderIndex(2);
    // The delegate is held weakly, so an open composer does not keep the screen alive.
    composer->setDelegate(std::weak_ptr<kit::MessageControllerDelegate>(self()));
    handOver_.present(*this, composer);
}

void PMDetailTableViewController::composeController(kit::MessageController&, const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    // A missing field reads as empty. The fields are, in order, recipients, subject and body.
    auto text = [&fields](std::size_t i) { return i < fields.size() ? fields[i]->text() : std::string(); };
    // The request carries the message's pmid, and the command is described as, for example, "reply
    // to 42". Its reply comes back in kSendMode through succeeded.
    handOver_.send(replies_, { "send_pm", "reply to " + pmID_ }, CQFormDataRequest::forumRequestURL(), kSendMode,
        { { "cmd", "send_pm" }, { "recipients", text(0) }, { "title", text(1) }, { "message", text(2) }, { "pmid", pmID_ } });
}

}
