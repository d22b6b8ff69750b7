/*
 * Holds the release notes shown to users as a fixed list of version strings, each with its notes,
 * oldest version first. entries() builds the list once and hands out a reference to it.
 */
#include "core/Changelog.h"

namespace cq {

const std::vector<Changelog::Entry>& Changelog::entries()
{
    // A function-local static is built on the first call, which the language makes happen once
    // even with concurrent callers. It lives until the program exits, so the returned reference
    // stays valid. Each vector element is one note, and blank lines within a note are written as
    // two newlines. Nothing sorts the list, so the written order is what callers get; a new
    // release goes at the end to keep the list oldest first.
    static const std::vector<Entry> list = {
        { "1.4.5",
            {
                "Facebook Integration:\n\nYou can now share posts via Facebook.  To use this, go to Settings->Facebook "
                "Settings.  Once you have enabled Facebook and if your forum has upgraded the add-on, you will be able "
                "to tap the header of a post you want to share and choose \"Share\"\n\nNote that the forum owner might "
                "disable this feature.",
                "Changes to the \"Current\" screen:\n\nThe \"Current\" screen now has multiple tabs when you are logged "
                "in.  These are \"Last # Days\", \"Last Visit\", and \"Participated\".\n\n\"Last # Days\" will show you "
                "all threads from the last # of days (configurable in Settings).\n\n\"Last Visit\" will show you all "
                "unread threads from the last visit.\n\n\"Participated\" will show you all threads in the last 90 days "
                "that you have posted in.",
            } },
        { "1.4.7",
            {
                "Remove \"Login/Logout\" menu.  Login now done via buttons on the \"Forum\" menu, and Logout now done via "
                "\"Profile\" menu.",
                "Add support for native registration via the app (requires forum add-on upgrade).",
                "Fix issue with thumbnails viewed in Colloquo not working with forums with vBulletin thumbnails disabled",
            } },
        { "1.5.0",
            {
                "Major UI Changes!",
                "Note that most of the changes require your forum admin to upgrade to the latest add-on.",
                "Completely revamped profile screen to allow for more information to be displayed such as photo albums "
                "(with more to come).",
                "Add viewing of profile photo albums and photos (vBulletin only).  You can also create albums and upload "
                "images to your albums.",
                "Allow upload of avatars from phone by tapping on your avatar in \"Profile\" screen.",
                "Added new \"Advanced\" controls when posting a thread to allow you to post URLs, images, your location, "
                "etc.",
                "Allow you to insert attachments inline from the advanced editor.",
                "Added new \"Forums\" tab to \"Subscribed\" screen.  This allows you to view the forums that you have set "
                "as favorites.",
                "Added ability to delete your own posts (if your forum allows it).  This can be found in the Advanced "
                "controls while editing your post.",
            } },
        { "1.5.4",
            {
                "Add support for IP.Board Forums",
                "Fix issue with subscribed threads summary reloading at improper times",
                "Fix issue with XenForo and Multi-Quote replies crashing",
            } },
        { "1.5.5",
            {
                "Fix issue with IP.Board and loading more than the first page of threads in \"Current\" tabs",
                "Add \"Clear Stored Logins\" to Settings to clear all saved forum credentials from the iOS device's "
                "keychain",
                "Fix issue with broken images viewed in threads with spaces in URL",
                "Various other bugfixes",
            } },
        { "1.5.7", { "Fix compatibility issues with iOS 5" } },
    };
    // Callers get the same object every time; comparing entries uses the defaulted equality on
    // version and notes.
    return list;
}

}
