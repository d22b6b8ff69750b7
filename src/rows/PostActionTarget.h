#pragma once

namespace kit {
class Button;
}

namespace cq {

// The screen that shows post rows and answers their button bar (Quote, Edit,
// Like, Report, Share and the tick box). Each button carries its post's id
// as its tag. A screen hands itself to every PostTableItem it builds
// (setActionTarget); the item holds it weakly, so a bar outliving its
// screen sends nothing.
class PostActionTarget {
public:
    virtual ~PostActionTarget() = default;

    virtual void replyClicked(kit::Button& sender) = 0;
    virtual void editClicked(kit::Button& sender) = 0;
    virtual void likeClicked(kit::Button& sender) = 0;
    virtual void reportClicked(kit::Button& sender) = 0;
    // The tablet shows its menu from the button.
    virtual void shareClicked(kit::Button& sender) = 0;
    // The tick box of the bar: the post is ticked for multi-quote or
    // moderation, or no longer.
    virtual void queueThread(int postID, bool selected) = 0;
};

}
