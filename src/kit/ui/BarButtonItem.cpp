/*
 * Builds and describes bar button items, each made from one of a title, an image, a system kind or
 * a custom view, with a style chosen by the factory. setTarget and setAction store the single
 * action; setTarget also marks it as tied to a weakly held target whose expiry disables it.
 * sendAction, hasAction and describe read that state to press, test and print the item.
 */
#include "kit/ui/BarButtonItem.h"

#include "kit/ui/View.h"

namespace kit {

// Maps each system kind to the fixed name used by displayTitle and describe.
std::string systemItemName(BarButtonItem::SystemItem item)
{
    using S = BarButtonItem::SystemItem;
    switch (item) {
    case S::Done: return "Done";
    case S::Cancel: return "Cancel";
    case S::Edit: return "Edit";
    case S::Save: return "Save";
    case S::Add: return "Add";
    case S::FlexibleSpace: return "FlexibleSpace";
    case S::FixedSpace: return "FixedSpace";
    case S::Compose: return "Compose";
    case S::Reply: return "Reply";
    case S::Action: return "Action";
    case S::Organize: return "Organize";
    case S::Bookmarks: return "Bookmarks";
    case S::Search: return "Search";
    case S::Refresh: return "Refresh";
    case S::Stop: return "Stop";
    case S::Camera: return "Camera";
    case S::Trash: return "Trash";
    case S::Play: return "Play";
    case S::Pause: return "Pause";
    case S::Rewind: return "Rewind";
    case S::FastForward: return "FastForward";
    }
    // Reached only for a value outside the listed kinds, which yields an empty name.
    return {};
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style)
{
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::string image, Style style)
{
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem system)
{
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    // Done is the one system kind that gets the Done style; every other kind is Bordered.
    item->style_ = system == SystemItem::Done ? Style::Done : Style::Bordered;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    // A custom view item keeps the default Plain style.
    return item;
}

bool BarButtonItem::isSpace() const
{
    return systemItem_ == SystemItem::FlexibleSpace || systemItem_ == SystemItem::FixedSpace;
}

void BarButtonItem::setTarget(std::weak_ptr<const void> target, Action action)
{
    // From here on the action runs only while target_ can still be locked.
    weakTarget_ = true;
    target_ = std::move(target);
    action_ = std::move(action);
}

void BarButtonItem::setAction(Action action)
{
    // A plain action has no target, so it never expires.
    weakTarget_ = false;
    target_.reset();
    action_ = std::move(action);
}

bool BarButtonItem::hasAction() const
{
    // True for a plain action, or for a targeted one whose target still lives.
    return action_ && (!weakTarget_ || !target_.expired());
}

bool BarButtonItem::sendAction()
{
    if (!enabled_ || !action_) return false;
    // Locking keeps the target alive for the whole call.
    auto alive = target_.lock();
    if (weakTarget_ && !alive) return false;
    // The action may replace itself or release this item.
    auto keep = weak_from_this().lock();
    // The action is copied so that replacing action_ from inside it does not destroy the running
    // closure.
    auto action = action_;
    action(*this);
    return true;
}

std::string BarButtonItem::displayTitle() const
{
    // A system kind wins over any title that was set.
    if (systemItem_) return systemItemName(*systemItem_);
    return title_;
}

std::string BarButtonItem::describe() const
{
    std::string s = "[";
    if (systemItem_)
        s += systemItemName(*systemItem_);
    else if (!title_.empty())
        s += "\"" + title_ + "\"";
    else if (!image_.empty())
        s += "image " + image_;
    else if (customView_)
        s += customView_->typeName();
    // The Done style is written only when the kind does not already imply it: withTitle("Login",
    // Style::Done) gives ["Login" done], while withSystemItem(Done) gives [Done].
    if (style_ == Style::Done && systemItem_ != SystemItem::Done) s += " done";
    if (!enabled_) s += " disabled";
    return s + "]";
}

}
