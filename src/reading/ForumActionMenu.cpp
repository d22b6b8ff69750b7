/*
 * Turns a Situation into the ordered, localised menu entries, and picks the message shown after
 * adding a favourite. Both depend only on their arguments and the localisation.
 */
#include "reading/ForumActionMenu.h"

#include "kit/base/Localization.h"

namespace cq {

std::vector<ForumActionMenu::Entry> ForumActionMenu::entries(const Situation& s)
{
    std::vector<Entry> out;
    auto add = [&out](Action action, const char* title) { out.push_back({ action, kit::localized(title) }); };
    auto addFavorite = [&] { add(Action::Favorite, s.favorite ? "Remove From Favorites" : "Add To Favorites"); };

    // Refresh always comes first. Logout, for a signed-in user, always comes last.
    add(Action::Refresh, "Refresh Page");
    if (s.screen == Screen::Current) {
        // On Current, Mark All Read is offered whether or not the user is signed in, unlike on the
        // other screens.
        add(Action::MarkRead, "Mark All Read");
        if (!s.branded) {
            addFavorite();
        }
    } else {
        // The index is no forum to post to.
        if (s.canPost && s.screen == Screen::Forum) {
            add(Action::NewThread, "New Thread");
        }
        if (s.signedIn) {
            add(Action::MarkRead, "Mark As Read");
        }
        // Example: a branded Index offers no favourite entry, while a branded Forum still does.
        if (!(s.branded && s.screen == Screen::Index)) {
            addFavorite();
        }
    }
    if (s.signedIn) {
        add(Action::Logout, "Logout");
    }
    return out;
}

std::string ForumActionMenu::favoriteAddedMessage(bool branded, bool wholeForum)
{
    if (branded) {
        return wholeForum ? std::string()
                          : kit::localized("This forum is now a favorite.  It will show up under \"Subscribed/Forums\".");
    }
    return wholeForum
        ? kit::localized("This forum is now a favorite.  It will show up on your Colloquo home screen.")
        : kit::localized("This forum is now a favorite.  It will show up on your Colloquo home screen and under \"Subscribed/Forums\".");
}

}
