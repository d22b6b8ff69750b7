/*
 * Shows a user's profile fields and the actions open to the viewer, and carries those actions out.
 * updateTableWithData builds one section per field group in groups_, plus a final Actions section
 * whose rows carry keys. The table delegate passes a tapped row's key to performAction. Sending a
 * message and signing out both go through replies_: its success callback closes the composer or
 * calls loggedOut, and its error callbacks stop the composer's activity view. The screen lives
 * inside a profile screen and uses that screen's navigation bar, navigation controller and tab
 * bar. Without the profile screen, updateButtons, doSendPM and doBan do nothing.
 */
#include "messaging/ProfileProfileViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "core/ModerationOpener.h"
#include "core/SignInRefresh.h"
#include "kit/base/Localization.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableCaptionItem.h"
#include "messaging/ProfileProfileTableDataSource.h"
#include "messaging/ProfileProfileTableDelegate.h"

namespace cq {

namespace {

// On XenForo, IP.Board and vBulletin 5 private messages are conversations.
bool usesConversations()
{
    auto& hub = DataManager::sharedDataManager();
    return hub.isXEN() || hub.isIPB() || hub.whichVB() == 50;
}

}

ProfileProfileViewController::ProfileProfileViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , replies_(handling())
{
    setTitle(kit::localized("Profile"));
    setVariableHeightRows(true);
}

ProfileProfileViewController::~ProfileProfileViewController() = default;

std::shared_ptr<ProfileProfileViewController> ProfileProfileViewController::self()
{
    return std::static_pointer_cast<ProfileProfileViewController>(selfController());
}

ReplyHandler::Handling ProfileProfileViewController::handling()
{
    ReplyHandler::Handling h;
    h.postsCounts = true;
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        // Signing out rebuilds the profile screen, which releases this one.
        auto keep = self();
        // Replies are routed by the request's mode tag.
        if (request.mode() == kLogoutTag) {
            loggedOut(reply["data"]);
        } else if (request.mode() == kSendTag) {
            // The composer is held weakly. If it has already gone, only the announcement shows.
            if (auto composer = mc_.lock())
                composer->dismissModalViewController(true);
            kit::Application::shared().announce(kit::localized("Message sent."));
        }
    };
    // A message that did not go stays in the composer, which can send again.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) {
        // Each of the three error paths acts only on message sends. Logout errors get just the
        // alert.
        if (request.mode() == kSendTag)
            giveSendBack();
    };
    h.afterParseErrorAlert = [this](CQFormDataRequest& request) {
        if (request.mode() == kSendTag)
            giveSendBack();
    };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest& request, const kit::HttpError&) {
        if (request.mode() == kSendTag)
            giveSendBack();
    };
    return h;
}

std::shared_ptr<kit::TableViewDelegate> ProfileProfileViewController::createDelegate()
{
    // The delegate receives this controller and later casts it back to this type to run actions.
    return std::make_shared<ProfileProfileTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void ProfileProfileViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // The Refresh button goes on the parent profile screen's navigation item and calls the
    // parent's reloadPressed. It is set again each time this segment appears.
    updateButtons();
}

void ProfileProfileViewController::updateButtons()
{
    auto profile = profileViewController();
    if (!profile)
        return;
    auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
    refresh->setTarget(profile, &ProfileViewController::reloadPressed);
    profile->navigationItem().setRightBarButtonItem(refresh);
}

bool ProfileProfileViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ProfileProfileViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    reload();
}

// ---- The table -----------------------------------------------------------------

void ProfileProfileViewController::updateTableWithData()
{
    auto& hub = DataManager::sharedDataManager();
    // The profile counts as the viewer's own when no user ID is set.
    const bool own = !userID_;
    std::vector<kit::TableSectionedDataSource::Section> sections;
    std::vector<std::string> titles;
    for (const auto& group : groups_) {
        kit::TableSectionedDataSource::Section rows;
        // Fields with empty values are skipped. A group whose values are all empty still gets a
        // titled, empty section.
        for (const auto& field : group.values)
            if (!field.value.empty())
                rows.push_back(kit::TableCaptionItem::make(field.value, field.name));
        sections.push_back(std::move(rows));
        titles.push_back(kit::localized(group.name));
    }

    kit::TableSectionedDataSource::Section actions;
    // The rows depend on the forum type and on whose profile this is. For example, on XenForo,
    // viewing another user while signed in and without ban rights, the rows are the threads row,
    // the posts row and "Start a Conversation".
    if (hub.isVB() || hub.isXEN() || hub.isMYBB() || hub.isIPB())
        actions.push_back(kit::TableButtonItem::make(
            kit::localized(own ? "Show All Threads You Started" : "Show All Threads Started By This User"), "showthreads"));
    actions.push_back(kit::TableButtonItem::make(kit::localized(own ? "Show All Your Posts" : "Show All Posts By This User"), "showposts"));
    if (!own && hub.loggedIn())
        actions.push_back(kit::TableButtonItem::make(
            kit::localized(hub.isXEN() ? "Start a Conversation" : "Send a Private Message"), "sendmessage"));
    if (!own && canBan_)
        actions.push_back(kit::TableButtonItem::make(kit::localized("Ban User"), "banuser"));
    if (own && hub.loggedIn())
        actions.push_back(kit::TableButtonItem::make(kit::localized("Logout"), "logout"));
    sections.push_back(std::move(actions));
    titles.push_back(kit::localized("Actions"));

    // titles stays parallel to sections, so Actions is always the last section.
    setDataSource(std::make_shared<ProfileProfileTableDataSource>(std::move(sections), std::move(titles)));
    auto table = tableView();
    table->setBackgroundColor(kit::Color::darkGray());
}

void ProfileProfileViewController::performAction(const std::string& key)
{
    auto keep = self();
    // A key that matches none of these does nothing.
    if (key == "showthreads")
        doShowAllThreads();
    else if (key == "showposts")
        doShowAllPosts();
    else if (key == "sendmessage")
        doSendPM();
    else if (key == "banuser")
        doBan();
    else if (key == "logout")
        doLogout();
}

// ---- Actions -------------------------------------------------------------------

void ProfileProfileViewController::doShowAllThreads()
{
    showUserContent(false);
}

void ProfileProfileViewController::doShowAllPosts()
{
    showUserContent(true);
}

// The forum screen sends the query as its search request.
void ProfileProfileViewController::showUserContent(bool posts)
{
    kit::Value query = kit::Value::object();
    // phpBB gets a plain search. Other forums get search_finduser, where threads set starteronly
    // to 1 and posts set it to 0. For example, all posts of user 42 send search_finduser,
    // starteronly 0, userid 42 and showposts 1.
    if (DataManager::sharedDataManager().isPHPBB()) {
        query.set("cmd", "search");
    } else {
        query.set("cmd", "search_finduser");
        query.set("starteronly", posts ? 0 : 1);
    }
    if (userID_)
        query.set("userid", *userID_);
    query.set("showposts", posts ? 1 : 0);
    kit::Navigator::global()->open("lk://forumTableView/searchresults", query, true);
}

void ProfileProfileViewController::doSendPM()
{
    auto profile = profileViewController();
    if (!profile)
        return;
    auto to = kit::MessageField::recipients(kit::localized("To"), true);
    to->setPlaceholder(kit::localized("Separate recipients with ;"));
    // The recipient field starts with this profile's username. The user can add more names,
    // separated by semicolons.
    to->setText(username_);
    auto composer = std::make_shared<kit::MessageController>();
    composer->setFields({ to, kit::MessageField::subject(kit::localized("Subject"), true) });
    composer->setDelegate(self());
    // The composer is kept weakly, so the reply callbacks can close it or stop its activity view.
    mc_ = composer;
    profile->presentModalViewController(kit::NavigationController::withRoot(composer), true);
}

void ProfileProfileViewController::composeController(kit::MessageController& composer,
    const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    // The composer's right button is disabled while the send is under way.
    if (auto bar = composer.navigationItem().rightBarButtonItem())
        bar->setEnabled(false);
    // A field past the end of the list reads as empty. Index 0 is the recipients, 1 the title and
    // 2 the message.
    auto text = [&fields](std::size_t i) { return i < fields.size() ? fields[i]->text() : std::string(); };
    const char* command = usesConversations() ? "start_conversation" : "send_pm";
    // If sendCommand refuses the command, the composer gets its activity view stopped at once.
    if (!replies_.sendCommand({ command, "to " + username_ }, CQFormDataRequest::forumRequestURL(), kSendTag,
            { { "cmd", command }, { "recipients", text(0) }, { "title", text(1) }, { "message", text(2) } }))
        giveSendBack();
}

void ProfileProfileViewController::giveSendBack()
{
    if (auto composer = mc_.lock())
        composer->showActivityView(false);
}

// The ban form goes on the navigation of the tab, above the profile screen,
// not into the segment area.
void ProfileProfileViewController::doBan()
{
    auto profile = profileViewController();
    auto nav = profile ? profile->navigationController() : nullptr;
    if (!nav)
        return;
    // If banForm returns nothing, nothing is pushed.
    auto ban = ModerationOpener::banForm(kit::Value::object().set("userid", userID_.value_or("")).set("username", username_));
    if (!ban)
        return;
    nav->pushViewController(ban, true);
}

// "No" is the cancel button, so that no dismissal signs the user out.
void ProfileProfileViewController::doLogout()
{
    auto alert = kit::AlertView::make("", kit::localized("Are you sure you wish to logout?"), self(), kit::localized("No"),
        { kit::localized("Yes") });
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void ProfileProfileViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only the logout alert's Yes button goes on. No, and any other alert, is ignored.
    if (alert.tag() != kLogoutAlertTag || buttonIndex != alert.firstOtherButtonIndex())
        return;
    // A sign-out may go again without harm: no "may have been done".
    ReplyHandler::Command logout { "logout", "forum account" };
    logout.repeatable = true;
    // If the command is not sent, the icon badge is left alone.
    if (!replies_.sendCommand(std::move(logout), CQFormDataRequest::forumRequestURL(), kLogoutTag, { { "cmd", "logout" } }))
        return;
    // Branded builds clear the app icon badge as soon as the logout is sent, before any reply
    // comes back.
    if (cqIsBranded)
        kit::Application::shared().setIconBadgeNumber(0);
}

void ProfileProfileViewController::loggedOut(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    // Local sign-in state and stored credentials are cleared first, whichever way the screen
    // leaves afterwards.
    hub.setLoggedIn(false);
    hub.clearCredentialsForCurrentForum();
    // A forum that requires sign-in cannot be browsed signed out, so the app leaves it.
    if (data["requires_authentication"].boolValue()) {
        ForumOpener::leaveAfterSignOut();
        return;
    }
    auto profile = profileViewController();
    // The tab bar is looked up before SignInRefresh::signedOut runs, while the profile screen is
    // still in place, so the first tab can still be selected afterwards.
    auto tabs = profile ? profile->tabBarController() : nullptr;
    SignInRefresh::signedOut();
    if (tabs)
        tabs->setSelectedIndex(0);
}

}
