/*
 * Builds the parts the thread screen's actions are made of, from their inputs and the DataManager
 * handed in: the entry lists of the thread, moderation and share menus with their localized
 * titles, quote bodies, comma-joined post ids, the field lists of post and moderation commands,
 * how to ask for a subscription, and the mail and feed texts of a shared post. Ticked posts arrive
 * as one keyed Value whose keys are post ids; byPostID turns it into a list sorted by numeric id,
 * which multiQuote and postIDs both walk, so a multi-quote and an id list of the same ticks agree
 * in order. Field lists are ordered pairs, and callers append to or insert into them, so the order
 * built here is the order the request carries.
 */
#include "reading/ThreadActionForms.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/RouteIDs.h"
#include "core/StringDecode.h"
#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "styledtext/StyledPlainText.h"

#include <algorithm>

namespace cq {

namespace {

std::string replaceLineBreaks(std::string text)
{
    // Each "\n" becomes "<br/>" and every other byte is copied as is, so a "\r\n" pair keeps its
    // "\r"; the reserve is only a floor, since each break grows by four bytes.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "<br/>";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Plug-in text shown as HTML: escaped, its line breaks kept.
std::string asHTML(const std::string& text)
{
    // Escaping has to come first: done after the replacement, the "<br/>" tags themselves would be
    // escaped into visible text.
    return replaceLineBreaks(escapeXMLEntities(text));
}

std::string decimal(int value)
{
    return std::to_string(value);
}

bool isVB34(const DataManager& hub)
{
    // Both ends of the range are open: 0, any negative value and anything from 50 up give false.
    const int vb = hub.whichVB();
    return vb > 0 && vb < 50;
}

// The ticked records by post id, in the posts' order.
std::vector<std::pair<long long, const kit::Value*>> byPostID(const kit::Value& selected)
{
    // Keys that decimalID rejects are dropped, so such a record never reaches a quote or an id
    // list. The pointers point into selected, so the result holds only while selected is left
    // unchanged.
    std::vector<std::pair<long long, const kit::Value*>> out;
    for (const auto& key : selected.keys()) {
        if (const auto id = decimalID(key)) {
            out.emplace_back(*id, &selected[key]);
        }
    }
    // Sorting by numeric value keeps "9" before "10", which a sort by the key text would reverse.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}

std::string ThreadActionForms::title(Entry entry)
{
    // The final empty return is reached only by a value outside the enum's listed entries.
    switch (entry) {
    case Entry::ReplyToThread: return kit::localized("Reply to Thread");
    case Entry::ReplyToArticle: return kit::localized("Reply to Article");
    case Entry::ReplyToConversation: return kit::localized("Reply to Conversation");
    case Entry::MultiQuoteReply: return kit::localized("Multi-Quote Reply");
    case Entry::Subscribe: return kit::localized("Subscribe to Thread");
    case Entry::Unsubscribe: return kit::localized("Unsubscribe from Thread");
    case Entry::RefreshPage: return kit::localized("Refresh Page");
    case Entry::ModerationMenu: return kit::localized("Moderation Menu");
    case Entry::Home: return kit::localized("Home");
    case Entry::OpenThread: return kit::localized("Open Thread");
    case Entry::CloseThread: return kit::localized("Close Thread");
    case Entry::StickThread: return kit::localized("Stick Thread");
    case Entry::UnstickThread: return kit::localized("Unstick Thread");
    case Entry::MoveThread: return kit::localized("Move Thread");
    case Entry::DeleteThread: return kit::localized("Delete Thread");
    case Entry::DeletePosts: return kit::localized("Delete Posts");
    case Entry::UndeletePosts: return kit::localized("Undelete Posts");
    case Entry::EMail: return kit::localized("E-Mail");
    case Entry::Facebook: return kit::localized("Facebook");
    }
    return {};
}

std::optional<ThreadActionForms::Action> ThreadActionForms::action(Entry entry)
{
    // Only the eight moderation entries map to an Action; reply, menu, navigation and share
    // entries give nullopt, which menuChosen's default branch uses to ignore them.
    switch (entry) {
    case Entry::OpenThread: return kOpen;
    case Entry::CloseThread: return kClose;
    case Entry::StickThread: return kStick;
    case Entry::UnstickThread: return kUnstick;
    case Entry::DeleteThread: return kDeleteThread;
    case Entry::DeletePosts: return kDeletePosts;
    case Entry::MoveThread: return kMoveThread;
    case Entry::UndeletePosts: return kUndelete;
    default: return std::nullopt;
    }
}

std::vector<ThreadActionForms::Entry> ThreadActionForms::threadMenu(const MenuFacts& facts)
{
    // Worked case: logged in, allowed to post, two posts ticked in a thread, not subscribed, mod
    // non-zero, unbranded gives MultiQuoteReply, Subscribe, RefreshPage, ModerationMenu, Home.
    // Logged out, the list starts at RefreshPage.
    std::vector<Entry> entries;
    if (facts.loggedIn) {
        if (facts.canPost) {
            // Ticks take precedence over the kind: an article or conversation with posts ticked
            // offers MultiQuoteReply, not its own reply entry.
            if (facts.ticked) {
                entries.push_back(Entry::MultiQuoteReply);
            } else if (facts.kind == Kind::Article) {
                entries.push_back(Entry::ReplyToArticle);
            } else if (facts.kind == Kind::Conversation) {
                entries.push_back(Entry::ReplyToConversation);
            } else {
                entries.push_back(Entry::ReplyToThread);
            }
        }
        // Subscription is offered only for the Thread kind, and only when logged in; the entry
        // names the opposite of the current state.
        if (facts.kind == Kind::Thread) {
            entries.push_back(facts.subscribed ? Entry::Unsubscribe : Entry::Subscribe);
        }
    }
    entries.push_back(Entry::RefreshPage);
    // This does not depend on being logged in: a non-zero permission value on a thread is enough.
    if (facts.mod != 0 && facts.kind == Kind::Thread) {
        entries.push_back(Entry::ModerationMenu);
    }
    // Home is left out of branded builds.
    if (!facts.branded) {
        entries.push_back(Entry::Home);
    }
    return entries;
}

std::vector<ThreadActionForms::Entry> ThreadActionForms::moderationMenu(int mod, bool ticked, const DataManager& hub)
{
    std::vector<Entry> entries;
    // The table fixes both which bit turns on which entry and the menu's order, which is not the
    // order of the bit values: mod 0x5A (0x40, 0x10, 0x08 and 0x02 set) gives Open, Stick, Move,
    // Delete Thread.
    const std::pair<int, Entry> bits[] = {
        { 0x10, Entry::OpenThread },
        { 0x20, Entry::CloseThread },
        { 0x02, Entry::StickThread },
        { 0x04, Entry::UnstickThread },
        { 0x40, Entry::MoveThread },
        { 0x08, Entry::DeleteThread },
    };
    for (const auto& [bit, entry] : bits) {
        if (mod & bit) {
            entries.push_back(entry);
        }
    }
    // Bit 0x01 alone adds nothing: the post entries also need posts ticked, and Undelete further
    // needs isVB, isXEN or isIPB.
    if ((mod & 0x01) && ticked) {
        entries.push_back(Entry::DeletePosts);
        if (hub.isVB() || hub.isXEN() || hub.isIPB()) {
            entries.push_back(Entry::UndeletePosts);
        }
    }
    return entries;
}

std::vector<ThreadActionForms::Entry> ThreadActionForms::shareMenu(const DataManager& hub, bool branded)
{
    // E-Mail is always the first entry; Facebook follows only when the preference is on, the forum
    // passes featureSupported with the five version strings shown, and, in a branded build, a
    // Facebook application id is set.
    std::vector<Entry> entries { Entry::EMail };
    if (hub.pFacebook() && hub.featureSupported("1.6.2", "1.2.2", "1.0.4", "1.0.0", "1.0.0")
        && (!branded || !hub.facebookApplicationID().empty())) {
        entries.push_back(Entry::Facebook);
    }
    return entries;
}

std::string ThreadActionForms::quote(const kit::Value& record, const DataManager& hub)
{
    // Example where hub.isVB(): username "ann", post_id "42" and quotable "hi" give
    // [QUOTE="ann;42"]hi[/QUOTE] followed by two newlines. The quotable text goes in unescaped.
    std::string name = record["username"].stringValue();
    if (hub.isVB()) {
        name += ";" + record["post_id"].stringValue();
    }
    return "[QUOTE=\"" + name + "\"]" + record["quotable"].stringValue() + "[/QUOTE]\n\n";
}

std::string ThreadActionForms::multiQuote(const kit::Value& selected, const DataManager& hub)
{
    std::string body;
    // Posts flagged deleted are skipped and the rest keep their id order; a selection of only
    // deleted posts gives an empty body.
    for (const auto& [id, record] : byPostID(selected)) {
        if (!(*record)["deleted"].boolValue()) {
            body += quote(*record, hub);
        }
    }
    return body;
}

std::string ThreadActionForms::postIDs(const kit::Value& selected)
{
    std::string out;
    for (const auto& [id, record] : byPostID(selected)) {
        // The first id goes in bare and each later one after a comma: ticks on posts 12 and 7 give
        // "7,12"; no ticks give "".
        out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return out;
}

ThreadActionForms::Fields ThreadActionForms::postFields(const Post& post, const DataManager& hub)
{
    // post.type picks the command: 3 a conversation reply, 2 a report, 1 an edit, any other value
    // a reply to a thread or article. Report and edit return early, so only the two reply forms
    // can get the signature field.
    Fields fields;
    const bool phpbb = hub.isPHPBB();
    switch (post.type) {
    case 3:
        fields = { { "cmd", "reply_conversation" }, { "conversationid", decimal(post.threadID) }, { "message", post.message } };
        break;
    case 2:
        fields = { { "cmd", "report" }, { "postid", decimal(post.reportID) } };
        // Only where hub.isPHPBB() does a report also name its forum, placed between postid and
        // reason.
        if (phpbb) {
            fields.emplace_back("forumid", decimal(post.forumID));
        }
        fields.emplace_back("reason", post.message);
        // A report carries no signature.
        return fields;
    case 1:
        // An edit sends the post's id and new text and, like a report, returns before the
        // signature step.
        fields = { { "cmd", "post_edit" } };
        if (phpbb) {
            fields.emplace_back("forumid", decimal(post.forumID));
        }
        fields.emplace_back("postid", decimal(post.editID));
        fields.emplace_back("message", post.message);
        return fields;
    default:
        fields = { { "cmd", "post_reply" } };
        // The reply's target: isPHPBB sends forum and thread; an article replies to its associated
        // thread; a reply to a given post sends that post's id, plus the thread where isMYBB or
        // whichVB() is 50; otherwise the thread alone.
        if (phpbb) {
            fields.emplace_back("forumid", decimal(post.forumID));
            fields.emplace_back("threadid", decimal(post.threadID));
        } else if (post.kind == Kind::Article) {
            fields.emplace_back("threadid", decimal(post.associatedThreadID));
        } else if (post.replyID > 0) {
            fields.emplace_back("postid", decimal(post.replyID));
            if (hub.isMYBB() || hub.whichVB() == 50) {
                fields.emplace_back("threadid", decimal(post.threadID));
            }
        } else {
            fields.emplace_back("threadid", decimal(post.threadID));
        }
        // Attachment ids go only to isPHPBB forums, after the target and before the message.
        if (phpbb) {
            fields.emplace_back("attachmentids", post.attachmentIDs);
        }
        fields.emplace_back("message", post.message);
        break;
    }
    // Reached only by conversation replies and ordinary replies.
    if (hub.pSendSignature()) {
        fields.emplace_back("sig", hub.pDefaultSignature());
    }
    return fields;
}

ThreadActionForms::Subscription ThreadActionForms::subscription(const DataManager& hub)
{
    // The checks run in this order, so AskEMail wins for any forum that passes both; every
    // platform matching neither subscribes with no question.
    if (isVB34(hub) || hub.isXEN() || hub.isMYBB()) {
        return Subscription::AskEMail;
    }
    if (hub.isIPB()) {
        return Subscription::AskType;
    }
    return Subscription::Direct;
}

std::optional<ThreadActionForms::Fields> ThreadActionForms::moderationFields(Action action, int threadID,
    const std::string& postIDs, const DataManager& hub)
{
    // Only open, close, stick, unstick and undelete produce fields; every other action gives
    // nullopt.
    const bool vb34 = isVB34(hub);
    std::string command;
    switch (action) {
    // Where isVB34 is true, open and close send the same "do" value, as do stick and unstick, so
    // the two requests of each pair are identical.
    case kOpen: command = vb34 ? "openclosethread" : "unlock"; break;
    case kClose: command = vb34 ? "openclosethread" : "lock"; break;
    case kStick: command = "stick"; break;
    case kUnstick: command = vb34 ? "stick" : "unstick"; break;
    case kUndelete:
        // Undelete exists only where isVB34, isXEN or isIPB holds, or whichVB() is 50; elsewhere
        // nothing is sent.
        if (!(vb34 || hub.isXEN() || hub.isIPB() || hub.whichVB() == 50)) {
            return std::nullopt;
        }
        command = "undeleteposts";
        break;
    default: return std::nullopt;
    }
    Fields fields { { "cmd", "moderation" }, { "threadid", decimal(threadID) }, { "do", command } };
    // The postIDs argument is used only by undelete; the other actions ignore it.
    if (action == kUndelete) {
        fields.emplace_back("postids", postIDs);
    }
    return fields;
}

ThreadActionForms::Mail ThreadActionForms::shareMail(const kit::Value* record, int shareID, int threadID,
    const std::string& threadTitle, const std::string& forumName, DataManager& hub, bool branded)
{
    std::string quoted;
    // Without a record the quote and link stay empty and the poster reads "<unknown>"; the mail is
    // still built.
    std::string poster = "<unknown>";
    std::string link;
    if (record) {
        // The post as the thread shows it: its quotes included, and a bracket
        // code that the forum left as text still text. The text a quote
        // starts from ("quotable") leaves the post's own quotes out.
        quoted = StyledPlainText::fromHTML((*record)["text"].stringValue());
        poster = (*record)["username"].stringValue();
        // A link the plug-in gave wins; otherwise isMYBB and isIPB forums build the URL from post
        // and thread ids, all others from the post id alone.
        if (const auto& given = (*record)["post_link"]; !given.isNil()) {
            link = given.stringValue();
        } else if (hub.isMYBB() || hub.isIPB()) {
            link = hub.generatePostURL(shareID, threadID);
        } else {
            link = hub.generatePostURL(shareID);
        }
    }
    std::string mark;
    // The credit line: branded builds link the forum's own address under the app's bundle name,
    // unbranded ones link the makers' site; an unset forum URL gives an empty href.
    if (branded) {
        mark = "<a href=\"" + escapeXMLEntities(hub.forumRequestURL().value_or("")) + "\">" + escapeXMLEntities(kit::Bundle::main().bundleName())
            + "</a>";
    } else {
        mark = "<a href=\"" + escapeXMLEntities(BuildSettings::current().makersWebSite) + "\">Colloquo</a>";
    }
    Mail mail;
    // The subject is plain text and goes out unescaped; the body is HTML, so each plug-in text is
    // escaped, the post goes through asHTML to keep its line breaks, and mark is inserted as it is
    // since it was escaped when built.
    mail.subject = kit::format(kit::localized("Shared post from '%@' by %@ from thread '%@'"),
        { kit::arg(forumName), kit::arg(poster), kit::arg(threadTitle) });
    mail.body = kit::format(kit::localized("Shared post from '%@' by %@ from thread '<a href=\"%@\">%@</a>':<br/><br/>%@<br/><br/>Shared via %@.<br/>"),
        { kit::arg(escapeXMLEntities(forumName)), kit::arg(escapeXMLEntities(poster)), kit::arg(escapeXMLEntities(link)), kit::arg(escapeXMLEntities(threadTitle)),
            kit::arg(asHTML(quoted)), kit::arg(mark) });
    return mail;
}

kit::Dictionary ThreadActionForms::feedParameters(const kit::Value& data, int shareID, const std::string& threadTitle, DataManager& hub)
{
    // The link follows shareMail's choice, except that isXEN takes post_link from the data even
    // when it is absent, and a missing or malformed thread_id makes the thread id 0.
    kit::Dictionary parameters;
    parameters.set("client_id", hub.facebookApplicationID());
    std::string link;
    if (hub.isXEN()) {
        link = data["post_link"].stringValue();
    } else if (hub.isMYBB() || hub.isIPB()) {
        link = hub.generatePostURL(shareID, decimalIDIn(data["thread_id"]).value_or(0));
    } else {
        link = hub.generatePostURL(shareID);
    }
    parameters.set("link", link);
    parameters.set("name", threadTitle);
    parameters.set("caption", kit::format(kit::localized("Posted by %@"), { kit::arg(data["username"].stringValue()) }));
    // The description is the post's "html" field escaped, its line breaks turned into "<br/>".
    parameters.set("description", asHTML(data["html"].stringValue()));
    // Added only when non-empty, so the dialog never gets an empty picture key.
    if (const std::string picture = data["image"].stringValue(); !picture.empty()) {
        parameters.set("picture", picture);
    }
    return parameters;
}

}
