#pragma once

namespace kit {

class LauncherItem;
class LauncherView;

// Every call is optional.
class LauncherViewDelegate {
public:
    virtual ~LauncherViewDelegate() = default;
    // A tile was tapped outside edit mode.
    virtual void launcherViewDidSelectItem(LauncherView&, LauncherItem&) { }
    virtual void launcherViewDidBeginEditing(LauncherView&) { }
    virtual void launcherViewDidEndEditing(LauncherView&) { }
    // A tile is about to leave its page, and has left it.
    virtual void launcherViewPreRemoveItem(LauncherView&, LauncherItem&) { }
    virtual void launcherViewDidRemoveItem(LauncherView&, LauncherItem&) { }
};

}
