/*
 * Runs one moderation action, deleting a thread or posts, moving a thread or banning a user, in
 * two stages. firstStep either builds the form at once or fetches what it needs (spam data, forum
 * list, ban groups), and requestSucceeded routes each reply by its tag to a form builder or, for
 * the command itself, to leaving the screen. The form is a SearchTableDataSource of sections whose
 * picker rows open the search-detail route mapped in loadView; the delete form grows and shrinks
 * as its spam and ban switches flip. Done goes through doDone, an optional Yes/No alert and one of
 * the do* methods, which fill a request and hand it to replies_; it allows one command at a time
 * and Done stays disabled while it runs.
 */
#include "reading/ModerationViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/SearchDetailViewController.h"
#include "core/SearchTableDelegate.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableGrayTextItem.h"
#include "reading/ThreadTableViewController.h"

#include <algorithm>

namespace cq {

namespace {

// The separator goes between parts only: {"10","12"} with "," gives "10,12", and an empty list
// gives the empty text.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

std::vector<std::string> textsOf(const kit::Value& list)
{
    std::vector<std::string> out;
    for (const auto& item : list.items())
        out.push_back(item.stringValue());
    return out;
}

// "ban_usergroups": group id -> name, in the order the reply wrote them. A
// plug-in that numbers its groups from 0 may send a plain list instead.
std::vector<std::pair<std::string, std::string>> groupsOf(const kit::Value& groups)
{
    std::vector<std::pair<std::string, std::string>> out;
    // A dictionary's keys become the ids; a list's indexes do, so ["Banned","Jail"] gives
    // ("0","Banned") and ("1","Jail"). Any other value gives no groups, which keeps the group row
    // out of the form.
    if (groups.isObject()) {
        for (const auto& [id, name] : groups.dict())
            out.emplace_back(id, name.stringValue());
    } else if (groups.isArray()) {
        const auto& items = groups.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            out.emplace_back(std::to_string(i), items[i].stringValue());
    }
    return out;
}

std::vector<std::string> localizedAll(std::initializer_list<const char*> texts)
{
    std::vector<std::string> out;
    for (const char* text : texts)
        out.push_back(kit::localized(text));
    return out;
}

}

// Each entry pairs the label shown in the period picker with the code sent as "period"; getBanTime
// turns the picker's index straight into an entry here, so makePeriodRow must list the labels in
// this same order.
const std::vector<ModerationViewController::BanPeriod>& ModerationViewController::banPeriods()
{
    static const std::vector<BanPeriod> periods {
        { "Never", "PERMANENT" }, { "1 Day", "D_1" }, { "2 Days", "D_2" }, { "3 Days", "D_3" },
        { "4 Days", "D_4" }, { "5 Days", "D_5" }, { "6 Days", "D_6" }, { "7 Days", "D_7" },
        { "10 Days", "D_10" }, { "2 Weeks", "D_14" }, { "3 Weeks", "D_21" }, { "1 Month", "M_1" },
        { "2 Months", "M_2" }, { "3 Months", "M_3" }, { "4 Months", "M_4" }, { "5 Months", "M_5" },
        { "6 Months", "M_6" }, { "1 Year", "Y_1" }, { "2 Years", "Y_2" },
    };
    return periods;
}

ModerationViewController::ModerationViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , replies_(handling())
{
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
}

ModerationViewController::~ModerationViewController()
{
    // Only a screen whose loadView ran has a route to remove.
    if (routeMapped_)
        SearchDetailViewController::removeRoute(*kit::Navigator::global(), this);
}

std::shared_ptr<ModerationViewController> ModerationViewController::init()
{
    return std::make_shared<ModerationViewController>();
}

std::shared_ptr<ModerationViewController> ModerationViewController::self()
{
    return std::static_pointer_cast<ModerationViewController>(selfController());
}

ReplyHandler::Handling ModerationViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { requestSucceeded(request, reply); };
    // Done comes back when the command ends, not when the form's data
    // arrives while it runs.
    h.hideLoading = [this] {
        // While a delete, move or ban is out, a form-data reply that finishes leaves the spinner
        // and the disabled Done in place for the command's own end.
        if (commandRunning())
            return;
        showLoading(false);
        setDoneEnabled(true);
    };
    return h;
}

// ---- Building ----------------------------------------------------------------

void ModerationViewController::loadView()
{
    static const char* const titles[] = { "Delete Thread", "Delete Posts", "Move Thread", "Ban User" };
    // The mode itself indexes titles; a mode outside the four gets no title.
    if (moderationMode_ >= kDeleteThread && moderationMode_ <= kBanUser)
        setTitle(kit::localized(titles[moderationMode_]));
    kit::TableViewController::loadView();
    // The route is mapped before firstStep builds rows whose URL is
    // SearchDetailViewController::kURL.
    SearchDetailViewController::mapRoute(*kit::Navigator::global(), this);
    routeMapped_ = true;
    firstStep();
}

void ModerationViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // A choice made in the picker shows.
    reload();
}

std::shared_ptr<kit::TableViewDelegate> ModerationViewController::createDelegate()
{
    return std::make_shared<SearchTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

bool ModerationViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

// Delete without the spam bit builds its form now; with it, spam data is fetched for the thread id
// or the joined post ids and spamDataReceived builds it. Move always waits for the forum list. Ban
// fetches groups where isVB() or isMYBB() holds, builds at once where isPHPBB(), isXEN() or
// isIPB() holds, and shows no form on any other hub.
void ModerationViewController::firstStep()
{
    auto& hub = DataManager::sharedDataManager();
    switch (moderationMode_) {
    case kDeleteThread:
    case kDeletePosts:
        if (!(permissions_ & kSpamPermission)) {
            populateDelete();
        } else if (moderationMode_ == kDeleteThread) {
            showLoading(true);
            send(kThreadSpamTag, { { "cmd", "get_spam_data" }, { "threadid", data_["threadid"] } });
        } else {
            showLoading(true);
            send(kPostsSpamTag, { { "cmd", "get_spam_data" }, { "postids", joinedPostIDs() } });
        }
        break;
    case kMoveThread:
        showLoading(true);
        send(kForumListTag, { { "cmd", "moderation" }, { "do", "getforums" }, { "threadid", data_["threadid"] } });
        break;
    case kBanUser:
        if (hub.isVB() || hub.isMYBB()) {
            showLoading(true);
            send(kBanDataTag, { { "cmd", "get_ban_data" } });
        } else if (hub.isPHPBB() || hub.isXEN() || hub.isIPB()) {
            populateBan();
        }
        break;
    default:
        break;
    }
}

std::string ModerationViewController::joinedPostIDs() const
{
    // For example, a "postids" list of ["10","12"] gives "10,12".
    return joined(textsOf(data_["postids"]), ",");
}

std::shared_ptr<kit::TextField> ModerationViewController::makeField(std::string placeholder)
{
    auto field = std::make_shared<kit::TextField>();
    field->setPlaceholder(std::move(placeholder));
    field->setReturnKeyType(kit::TextField::ReturnKey::Done);
    field->setClearButtonMode(kit::TextField::ClearButton::WhileEditing);
    field->setFont(kit::StyleSheet::global()->font());
    // Each field's return key lands in textFieldShouldReturn, which runs Done.
    field->setDelegate(self());
    return field;
}

std::shared_ptr<kit::Switch> ModerationViewController::makeSwitch(bool reportsChanges)
{
    auto toggle = std::make_shared<kit::Switch>();
    // Only switches that reshape the form report changes; deleteAll_ is read at Done and nowhere
    // else.
    if (reportsChanges)
        toggle->addTarget(self(), &ModerationViewController::toggleSwitched, kit::ControlEvent::ValueChanged);
    return toggle;
}

std::shared_ptr<SearchDetailTableTextItem> ModerationViewController::makeGroupRow() const
{
    std::vector<std::string> names;
    for (const auto& [id, name] : banGroups_)
        names.push_back(name);
    // Only called with banGroups_ nonempty; the first group's name is the row's starting text.
    std::string first = names.front();
    return SearchDetailTableTextItem::itemWithText(std::move(first), SearchDetailViewController::kURL, std::move(names),
        kit::localized("Move Users To"));
}

std::shared_ptr<SearchDetailTableTextItem> ModerationViewController::makePeriodRow() const
{
    std::vector<std::string> shown;
    for (const auto& period : banPeriods())
        shown.push_back(kit::localized(period.shown));
    // The row starts on the label of the first period in banPeriods.
    return SearchDetailTableTextItem::itemWithText(kit::localized("Never"), SearchDetailViewController::kURL, std::move(shown),
        kit::localized("Lift Ban"));
}

void ModerationViewController::showDoneButton()
{
    auto done = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Done);
    done->setTarget(self(), &ModerationViewController::doDone);
    // A form rebuilt while a command runs keeps Done off until it ends.
    done->setEnabled(!commandRunning());
    navigationItem().setRightBarButtonItem(done);
}

void ModerationViewController::setForm(std::vector<Section> sections, std::vector<std::string> titles)
{
    // form_ keeps the data source so toggleSwitched can add and cut sections later.
    form_ = std::make_shared<SearchTableDataSource>(std::move(sections), std::move(titles));
    setDataSource(form_);
}

void ModerationViewController::appendSection(std::string title, Section rows)
{
    if (!form_)
        return;
    form_->addSection(std::move(title), std::move(rows));
    // The new section is the last one, so its index is the section count minus one after adding.
    tableView()->insertSections({ static_cast<int>(form_->items().size()) - 1 }, kit::TableViewRowAnimation::Fade);
}

void ModerationViewController::removeSectionsFrom(int first)
{
    if (!form_)
        return;
    const int count = static_cast<int>(form_->items().size());
    // Nothing to cut when first is already past the end.
    if (first >= count)
        return;
    std::vector<int> gone;
    for (int s = first; s < count; ++s)
        gone.push_back(s);
    // Rows and titles are both cut to the first `first` sections before the table is told; with 5
    // sections and first 3, sections 3 and 4 go.
    form_->items().resize(static_cast<std::size_t>(first));
    form_->sections().resize(static_cast<std::size_t>(first));
    tableView()->deleteSections(std::move(gone), kit::TableViewRowAnimation::Fade);
}

void ModerationViewController::populateDelete()
{
    const bool thread = moderationMode_ == kDeleteThread;
    // The post count in the question is the size of the "postids" list.
    std::string question = thread
        ? kit::localized("How would you like to delete this thread?")
        : kit::format(kit::localized("How would you like to delete %d post(s) from this thread?"),
              { kit::arg(static_cast<int>(data_["postids"].size())) });
    const auto modes = localizedAll({ "Soft Delete", "Physically Remove" });
    deleteMode_ = SearchDetailTableTextItem::itemWithText(modes.front(), SearchDetailViewController::kURL, modes,
        kit::localized("Delete Mode"));
    reason_ = makeField(kit::localized("Reason for deletion (optional)"));

    // Section 0 holds the question and delete mode and section 1 the reason; the spam switch, when
    // shown, is section 2, so the rows the switches add start at 3, the index toggleSwitched cuts
    // from.
    std::vector<Section> sections { { kit::TableGrayTextItem::make(std::move(question)), deleteMode_ }, { reason_ } };
    std::vector<std::string> titles { kit::localized(thread ? "Delete Thread" : "Delete Posts"), "" };
    // The spam switch needs both the permission bit and spam controls that the spam data left on.
    if ((permissions_ & kSpamPermission) && allowSpamControls_) {
        deleteAsSpam_ = makeSwitch(true);
        sections.push_back({ kit::TableControlItem::make(kit::localized("Delete As Spam"), deleteAsSpam_) });
        titles.push_back(kit::localized(thread ? "Delete Thread As Spam" : "Delete Posts As Spam"));
    }
    setForm(std::move(sections), std::move(titles));
    showDoneButton();
}

void ModerationViewController::populateBan()
{
    auto& hub = DataManager::sharedDataManager();
    // The first section has no rows; it only carries the title with the user's name.
    std::vector<Section> sections { {} };
    std::vector<std::string> titles { kit::format("%@: %@",
        { kit::arg(kit::localized("Ban User")), kit::arg(data_["username"].stringValue()) }) };
    // Without any group there is nothing to choose and no group is sent.
    if ((hub.isVB() || hub.isMYBB()) && !banGroups_.empty()) {
        moveUserTo_ = makeGroupRow();
        sections.push_back({ moveUserTo_ });
        titles.push_back(kit::localized("Move Banned User To Usergroup"));
    }
    // The period row and the reason field are in every ban form, with or without a group row.
    banTime_ = makePeriodRow();
    sections.push_back({ banTime_ });
    titles.push_back(kit::localized("Lift Ban When?"));
    banReason_ = makeField(kit::localized("Reason for banning (optional)"));
    sections.push_back({ banReason_ });
    titles.emplace_back();
    setForm(std::move(sections), std::move(titles));
    showDoneButton();
}

void ModerationViewController::moveFormReceived(const kit::Value& data)
{
    const auto& forums = data["forums"];
    // A missing or empty forum list leaves the screen with no form and no Done button.
    if (!forums.isArray() || forums.size() == 0)
        return;
    // Kept so doMoveThread can turn the picker's index back into that forum's "id".
    forumList_ = forums;
    showDoneButton();

    std::vector<Section> sections;
    std::vector<std::string> titles;
    if (DataManager::sharedDataManager().isVB()) {
        threadTitle_ = makeField(kit::localized("Thread title"));
        threadTitle_->setText(data_["thread_title"].stringValue());
        sections.push_back(
            { kit::TableGrayTextItem::make(kit::localized("If you want to rename this thread, enter the new title below.")),
                threadTitle_ });
        titles.push_back(kit::localized("Rename Thread"));
    }
    // The picker's index i stands for forums[i], in the reply's order.
    std::vector<std::string> names;
    for (const auto& forum : forums.items())
        names.push_back(forum["title"].stringValue());
    std::string first = names.front();
    destinationForum_ = SearchDetailTableTextItem::itemWithText(std::move(first), SearchDetailViewController::kURL,
        std::move(names), kit::localized("Destination Forum"));
    sections.push_back(
        { kit::TableGrayTextItem::make(kit::localized("Which forum do you want to move this thread into?")), destinationForum_ });
    titles.push_back(kit::localized("Move Thread"));

    const auto redirects = localizedAll({ "Leave No Redirect", "Leave Permanent Redirect" });
    redirectMode_ = SearchDetailTableTextItem::itemWithText(redirects.front(), SearchDetailViewController::kURL, redirects,
        kit::localized("Redirect"));
    sections.push_back({ redirectMode_ });
    titles.push_back(kit::localized("Leave Redirect"));
    setForm(std::move(sections), std::move(titles));
}

void ModerationViewController::spamDataReceived(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    allowSpamControls_ = false;
    // Where isXEN() holds, a "no_spam" key turns the spam controls off and stores nothing;
    // otherwise the controls are on and the affected users are stored.
    if (!(hub.isXEN() && data.has("no_spam"))) {
        allowSpamControls_ = true;
        punitiveUsers_ = textsOf(data["users"]);
        // Where isXEN() holds, bans are always offered; elsewhere "punitive" decides, and groups
        // are read only when it is set.
        if (hub.isXEN()) {
            punitive_ = true;
        } else {
            punitive_ = data["punitive"].boolValue();
            if (punitive_)
                banGroups_ = groupsOf(data["ban_usergroups"]);
        }
        punitiveUserIDs_ = textsOf(data["userids"]);
    }
    // The form is built either way; with the controls off it just lacks the spam switch.
    populateDelete();
}

void ModerationViewController::banDataReceived(const kit::Value& data)
{
    banGroups_ = groupsOf(data["ban_usergroups"]);
    populateBan();
}

// ---- The switches --------------------------------------------------------------

void ModerationViewController::toggleSwitched(kit::Control& sender)
{
    auto keep = self();
    if (&sender == deleteAsSpam_.get()) {
        if (!deleteAsSpam_->isOn()) {
            // The rows below go, and their switches with them: a switch that
            // outlived its section would still ban on Done.
            removeSectionsFrom(3);
            deleteAll_.reset();
            banUsers_.reset();
            moveUserTo_.reset();
            banTime_.reset();
            banReason_.reset();
            return;
        }
        // Where isXEN() holds, the section is only an explanation and deleteAll_ is never made, so
        // "deleteother" is never sent.
        if (DataManager::sharedDataManager().isXEN()) {
            appendSection(kit::localized("Delete All Affected"),
                { kit::TableGrayTextItem::make(
                    kit::localized("If you delete as spam, all threads and posts by the affected users will be soft deleted.")) });
        } else {
            deleteAll_ = makeSwitch(false);
            appendSection(kit::localized("Delete All Affected"),
                { kit::TableGrayTextItem::make(kit::localized(
                      "Would you like to delete all other affected posts and threads started by the affected users?")),
                    kit::TableControlItem::make(kit::localized("Delete All"), deleteAll_) });
        }
        // The ban switch is offered only when the spam data allowed bans.
        if (punitive_) {
            banUsers_ = makeSwitch(true);
            appendSection(kit::localized("Ban Users"),
                { kit::TableControlItem::make(kit::localized("Ban Affected Users"), banUsers_),
                    kit::TableGrayTextItem::make(kit::format("%@: %@",
                        { kit::arg(kit::localized("Affected Users")), kit::arg(joined(punitiveUsers_, ", ")) })) });
        }
        return;
    }
    if (&sender == banUsers_.get()) {
        // Where isXEN() holds, the ban switch adds no rows; its state is still read at Done.
        if (DataManager::sharedDataManager().isXEN())
            return;
        if (!banUsers_->isOn()) {
            // Sections 0 to 4 (the delete form, Delete All and the ban switch) stay; only the ban
            // rows below go.
            removeSectionsFrom(5);
            moveUserTo_.reset();
            banTime_.reset();
            banReason_.reset();
            return;
        }
        // With no groups no group row is added, and the later sections shift up one.
        if (!banGroups_.empty()) {
            moveUserTo_ = makeGroupRow();
            appendSection(kit::localized("Move Banned Users To Usergroup"), { moveUserTo_ });
        }
        banTime_ = makePeriodRow();
        appendSection(kit::localized("Lift Ban When?"), { banTime_ });
        banReason_ = makeField(kit::localized("Reason for banning (optional)"));
        appendSection("", { banReason_ });
        // The last section is the eighth when a group row is shown.
        tableView()->scrollToRowAtIndexPath({ static_cast<int>(form_->items().size()) - 1, 0 },
            kit::TableViewScrollPosition::Top, true);
    }
}

// ---- Text fields ---------------------------------------------------------------

void ModerationViewController::resignTextFields()
{
    // Each field that exists gives up the keyboard before an alert or request.
    for (const auto& field : { reason_, threadTitle_, banReason_ })
        if (field)
            field->resignFirstResponder();
}

bool ModerationViewController::textFieldShouldReturn(kit::TextField&)
{
    // Return on any field acts as Done.
    doDone();
    return false;
}

// ---- Done and the confirmation ---------------------------------------------------

bool ModerationViewController::isSpam() const
{
    // A switch that was removed counts as off.
    return (permissions_ & kSpamPermission) && deleteAsSpam_ && deleteAsSpam_->isOn();
}

bool ModerationViewController::bansWithSpam() const
{
    // Banning with a spam delete needs the spam delete itself plus punitive data and the ban
    // switch on.
    return isSpam() && punitive_ && banUsers_ && banUsers_->isOn();
}

bool ModerationViewController::commandRunning() const
{
    // Only the three command tags count; the form-data fetches do not.
    return replies_.isRunning(kDeleteTag) || replies_.isRunning(kMoveTag) || replies_.isRunning(kBanTag);
}

void ModerationViewController::setDoneEnabled(bool enabled)
{
    if (const auto& done = navigationItem().rightBarButtonItem())
        done->setEnabled(enabled);
}

void ModerationViewController::sendCommand(std::shared_ptr<CQFormDataRequest> request)
{
    // One command for the thread, posts or user at a time, from this form
    // or another screen: a press while one is out is refused and says so.
    // Done waits for its reply, failed or not.
    if (!replies_.sendCommand(command(), std::move(request)))
        return;
    // Reached only when replies_ took the request.
    setDoneEnabled(false);
    showLoading(true);
}

ReplyHandler::Command ModerationViewController::command() const
{
    // The thread screen's moderations of the thread are the same command,
    // and its page shows what they did.
    const std::string page = ThreadTableViewController::pageListOf(data_["threadid"].intValue());
    switch (moderationMode_) {
    case kBanUser:
        // A ban carries no page list; delete and move key on "posts " plus the ids (for example
        // "posts 10,12") or on the thread id.
        return { "ban_user", data_["userid"].stringValue(), {} };
    case kDeletePosts:
        return { "moderation", "posts " + joinedPostIDs(), {}, page };
    default:
        return { "moderation", data_["threadid"].stringValue(), {}, page };
    }
}

void ModerationViewController::doDone()
{
    // The keyboard's Done key comes here too, past the disabled button: no
    // question is asked for a command that would be refused.
    if (ReplyHandler::refusedWhileOut(command()))
        return;
    auto keep = self();
    resignTextFields();
    switch (moderationMode_) {
    case kBanUser:
        askToConfirm(kBanConfirmTag);
        break;
    case kMoveThread:
        doMoveThread();
        break;
    case kDeleteThread:
    case kDeletePosts:
        // The same test as bansWithSpam: a delete that also bans asks first, a plain delete is
        // sent at once.
        if ((permissions_ & kSpamPermission) && punitive_ && banUsers_ && banUsers_->isOn())
            askToConfirm(kDeleteConfirmTag);
        else
            doDeleteThread();
        break;
    default:
        break;
    }
}

// "No" is the cancel button, so that dismissing the alert or pressing its
// cancel key never runs the operation.
void ModerationViewController::askToConfirm(int tag)
{
    auto alert = kit::AlertView::make("", kit::localized("Are you sure you wish to continue with this operation?"), self(),
        kit::localized("No"), { kit::localized("Yes") });
    alert->setTag(tag);
    alert->show();
}

void ModerationViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only "Yes", the first other button, runs anything; the tag picks ban or delete.
    if (buttonIndex != alert.firstOtherButtonIndex())
        return;
    if (alert.tag() == kBanConfirmTag)
        doBanUser();
    else
        doDeleteThread();
}

// ---- Requests ------------------------------------------------------------------

std::shared_ptr<CQFormDataRequest> ModerationViewController::newRequest(int tag)
{
    // Without an address the request refuses to go and fails like any other.
    auto request = CQFormDataRequest::requestWithURL(CQFormDataRequest::forumRequestURL());
    // The tag rides on the request's mode, which requestSucceeded switches on.
    request->setMode(tag);
    return request;
}

void ModerationViewController::send(int tag, std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    auto request = newRequest(tag);
    for (const auto& [key, value] : fields)
        request->setPostValue(key, value);
    // What the form is built from.
    replies_.sendList("form", std::move(request));
}

std::optional<std::string> ModerationViewController::chosenGroup() const
{
    // No group row means no group: none is sent, and the same for an index outside banGroups_.
    if (!moveUserTo_)
        return std::nullopt;
    const int index = moveUserTo_->selectedIndex();
    if (index < 0 || index >= static_cast<int>(banGroups_.size()))
        return std::nullopt;
    return banGroups_[static_cast<std::size_t>(index)].first;
}

std::optional<std::string> ModerationViewController::getBanTime() const
{
    // No period row means permanent: where isXEN() holds, the ban switch adds no period row, so a
    // spam ban there sends "PERMANENT".
    if (!banTime_)
        return std::string("PERMANENT");
    const int index = banTime_->selectedIndex();
    // An index outside the list gives nothing, and both callers then send nothing.
    if (index < 0 || index >= static_cast<int>(banPeriods().size()))
        return std::nullopt;
    return std::string(banPeriods()[static_cast<std::size_t>(index)].code);
}

void ModerationViewController::doDeleteThread()
{
    const bool spam = isSpam();
    const bool thread = moderationMode_ == kDeleteThread;
    std::optional<std::string> period;
    // A period is looked up only when the delete also bans, and its presence below decides whether
    // the ban fields go.
    if (bansWithSpam()) {
        period = getBanTime();
        if (!period) {
            kit::Log::error("The ban period row holds none of the periods; nothing was sent.");
            return;
        }
    }
    auto request = newRequest(kDeleteTag);
    request->setPostValue("cmd", "moderation");
    request->setPostValue("do", spam ? "dodeletespam" : (thread ? "dodeletethread" : "dodeleteposts"));
    if (thread)
        request->setPostValue("threadid", data_["threadid"]);
    else
        request->setPostValue("postids", joinedPostIDs());
    // Only "Physically Remove" removes for good; a row that says nothing else soft-deletes.
    request->setPostValue("deletetype", deleteMode_ && deleteMode_->selectedIndex() == 1 ? 2 : 1);
    request->setPostValue("deletereason", reason_ ? reason_->text() : std::string());
    request->setPostValue("keepattachments", "1");
    if (spam) {
        request->setPostValue("type", thread ? "thread" : "post");
        // "deleteother" goes only when the Delete All switch exists and is on.
        if (deleteAll_ && deleteAll_->isOn())
            request->setPostValue("deleteother", "1");
        request->setPostValue("userids", joined(punitiveUserIDs_, ","));
        if (period) {
            request->setPostValue("banusers", "1");
            if (auto group = chosenGroup())
                request->setPostValue("usergroupid", *group);
            request->setPostValue("period", *period);
            request->setPostValue("reason", banReason_ ? banReason_->text() : std::string());
        }
    }
    sendCommand(std::move(request));
}

void ModerationViewController::doMoveThread()
{
    auto request = newRequest(kMoveTag);
    request->setPostValue("cmd", "moderation");
    request->setPostValue("do", "domovethread");
    request->setPostValue("threadid", data_["threadid"]);
    if (destinationForum_) {
        const int index = destinationForum_->selectedIndex();
        // With no picker or an index outside the list, "destforumid" is left out.
        if (index >= 0 && index < static_cast<int>(forumList_.size()))
            request->setPostValue("destforumid", forumList_[static_cast<std::size_t>(index)]["id"]);
    }
    // A title is sent only where isVB() holds, matching the rename field built only there.
    if (DataManager::sharedDataManager().isVB())
        request->setPostValue("title", threadTitle_ ? threadTitle_->text() : std::string());
    // Only "Leave Permanent Redirect" leaves one.
    request->setPostValue("redirect", redirectMode_ && redirectMode_->selectedIndex() == 1 ? "perm" : "none");
    sendCommand(std::move(request));
}

void ModerationViewController::doBanUser()
{
    auto& hub = DataManager::sharedDataManager();
    const auto period = getBanTime();
    if (!period) {
        kit::Log::error("The ban period row holds none of the periods; nothing was sent.");
        return;
    }
    auto request = newRequest(kBanTag);
    request->setPostValue("cmd", "ban_user");
    request->setPostValue("userid", data_["userid"]);
    // A group goes only where isVB() or isMYBB() holds and a group row gives one.
    if (hub.isVB() || hub.isMYBB())
        if (auto group = chosenGroup())
            request->setPostValue("usergroupid", *group);
    request->setPostValue("period", *period);
    request->setPostValue("reason", banReason_ ? banReason_->text() : std::string());
    sendCommand(std::move(request));
}

// ---- Replies -------------------------------------------------------------------

void ModerationViewController::requestSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    auto keep = self();
    const auto& data = reply["data"];
    // The mode is the tag newRequest set.
    switch (request.mode()) {
    case kDeleteTag:
        // Only a delete also takes away the screen that opened this one.
        popAfterSuccess(true);
        break;
    case kBanTag:
        // The member's profile shows nothing of a ban: the status line says
        // it, and the user stays where the form was opened from.
        kit::Application::shared().announce(kit::localized("User banned."));
        popAfterSuccess(false);
        break;
    case kMoveTag:
        popAfterSuccess(false);
        break;
    case kForumListTag:
        moveFormReceived(data);
        break;
    case kThreadSpamTag:
    case kPostsSpamTag:
        spamDataReceived(data);
        break;
    case kBanDataTag:
        banDataReceived(data);
        break;
    default:
        break;
    }
}

// After a delete the screen that opened this one shows what is gone, so it
// goes too. On a stack too short for that, the root stays.
void ModerationViewController::popAfterSuccess(bool withOpener)
{
    auto nav = navigationController();
    if (!nav)
        return;
    if (!withOpener) {
        nav->popViewController(true);
        return;
    }
    // For example, a stack of root, forum list, thread and this screen finds this at index 3 and
    // pops to the forum list at index 1, removing the thread too; at index 0 or 1 only the root is
    // left.
    const auto& stack = nav->viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    // A screen not on its navigation stack pops nothing.
    if (it == stack.end())
        return;
    const auto index = it - stack.begin();
    if (index >= 2)
        nav->popToViewController(stack[static_cast<std::size_t>(index - 2)].get(), true);
    else
        nav->popToRootViewController(true);
}

}
