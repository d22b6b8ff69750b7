#pragma once

#include <string>
#include <vector>

namespace cq {

// The forum screen's action menu: which entries it offers, in their order.
// Each entry carries a stable action, so that a choice is dispatched by what
// it does and never by its (localised) title.
class ForumActionMenu {
public:
    enum class Action { Refresh, NewThread, MarkRead, Favorite, Logout };
    enum class Screen { Current, Index, Forum };

    struct Entry {
        Action action;
        std::string title;
    };

    struct Situation {
        Screen screen = Screen::Forum;
        bool branded = false;
        bool signedIn = false;
        bool canPost = false;
        // The forum the favourite entry is about is a favourite already.
        bool favorite = false;
    };

    // Localised entries, without "Cancel".
    static std::vector<Entry> entries(const Situation& situation);

    // What adding a favourite says: the whole forum or one sub-forum, by
    // edition. Empty for the branded edition's whole forum.
    static std::string favoriteAddedMessage(bool branded, bool wholeForum);
};

}
