#pragma once

#include "kit/base/Value.h"
#include "rows/ThreadTableBuilder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cq {

class DataManager;

// What the thread screen's actions are made of, apart from the screen: the
// entries of its menus, the bodies of quotes, the fields of the commands it
// sends and the texts it shares. The platform and preferences come from the
// DataManager handed in.
class ThreadActionForms {
public:
    using Kind = ThreadTableBuilder::Kind;
    using Fields = std::vector<std::pair<std::string, kit::Value>>;

    // An entry of the thread menu, the moderation menu or the share menu.
    // Presses are read by the entry's place, never by its shown title.
    enum class Entry {
        ReplyToThread,
        ReplyToArticle,
        ReplyToConversation,
        MultiQuoteReply,
        Subscribe,
        Unsubscribe,
        RefreshPage,
        ModerationMenu,
        Home,
        OpenThread,
        CloseThread,
        StickThread,
        UnstickThread,
        MoveThread,
        DeleteThread,
        DeletePosts,
        UndeletePosts,
        EMail,
        Facebook,
    };
    static std::string title(Entry entry);

    // Moderation actions.
    enum Action : int { kOpen = 0, kClose = 1, kStick = 2, kUnstick = 3, kDeleteThread = 4, kDeletePosts = 5, kMoveThread = 6, kUndelete = 7 };
    static std::optional<Action> action(Entry entry);

    struct MenuFacts {
        bool loggedIn = false;
        bool canPost = false;
        bool ticked = false;
        Kind kind = Kind::Thread;
        bool subscribed = false;
        int mod = 0;
        bool branded = true;
    };
    // The thread menu, "Cancel" left out.
    static std::vector<Entry> threadMenu(const MenuFacts& facts);
    // The moderation menu of the permission bits; the post entries only
    // while posts are ticked.
    static std::vector<Entry> moderationMenu(int mod, bool ticked, const DataManager& hub);
    // The share menu: "E-Mail", then "Facebook" where it may be offered.
    static std::vector<Entry> shareMenu(const DataManager& hub, bool branded);

    // "[QUOTE="name"]text[/QUOTE]" and two line breaks; on vBulletin the
    // name is followed by ";" and the post id.
    static std::string quote(const kit::Value& record, const DataManager& hub);
    // The ticked posts' quotes in the posts' order (by id), leaving out the
    // posts marked deleted.
    static std::string multiQuote(const kit::Value& selected, const DataManager& hub);
    // The ticked posts' ids, in order, joined with ",".
    static std::string postIDs(const kit::Value& selected);

    // The composer's command for its post type, after "poststarttime".
    struct Post {
        int type = 0;
        Kind kind = Kind::Thread;
        int forumID = 0;
        int threadID = 0;
        int associatedThreadID = 0;
        int replyID = 0;
        int editID = 0;
        int reportID = 0;
        std::string message;
        std::string attachmentIDs;
    };
    static Fields postFields(const Post& post, const DataManager& hub);

    // How a subscription is asked for on the open forum's platform.
    enum class Subscription { AskEMail, AskType, Direct };
    static Subscription subscription(const DataManager& hub);

    // The "moderation" command of an action that sends one at once (open,
    // close, stick, unstick, undelete): its fields, or none where the
    // platform has no such command.
    static std::optional<Fields> moderationFields(Action action, int threadID, const std::string& postIDs, const DataManager& hub);

    // A post shared by e-mail: subject and HTML body, the plug-in's texts
    // escaped, the post as plain text as the thread shows it (StyledPlainText).
    struct Mail {
        std::string subject;
        std::string body;
    };
    static Mail shareMail(const kit::Value* record, int shareID, int threadID, const std::string& threadTitle,
        const std::string& forumName, DataManager& hub, bool branded);
    // The feed dialog's parameters for a "get_post" reply's data.
    static kit::Dictionary feedParameters(const kit::Value& data, int shareID, const std::string& threadTitle, DataManager& hub);
};

}
