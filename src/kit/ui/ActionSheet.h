#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class ActionSheet;
class BarButtonItem;
class View;

// As with alerts: a press reports its index, any other dismissal only actionSheetCancel.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void actionSheetCancel(ActionSheet&) { }
};

// A list of choices sliding up from a bar item, a view or a rectangle.
class ActionSheet : public Object {
public:
    enum class Style { Automatic, Default, BlackTranslucent, BlackOpaque };
    enum class Anchor { None, BarButtonItem, View, Rect };

    // Buttons in order: destructive (when given), others, cancel (when given).
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<ActionSheet> make(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }

    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    int addButtonWithTitle(std::string title);
    std::string buttonTitleAtIndex(int index) const;
    int indexOfButtonWithTitle(const std::string& title) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int i) { destructiveIndex_ = i; }
    int firstOtherButtonIndex() const;

    std::weak_ptr<ActionSheetDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }

    // Showing registers with the shared window and records the anchor.
    void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    void showInView(const std::shared_ptr<View>& view);
    void showFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated);
    bool isVisible() const { return visible_; }
    Anchor anchor() const { return anchor_; }
    std::shared_ptr<BarButtonItem> anchorItem() const { return anchorItem_.lock(); }
    std::shared_ptr<View> anchorView() const { return anchorView_.lock(); }
    const Rect& anchorRect() const { return anchorRect_; }
    bool shownAnimated() const { return animated_; }

    bool pressButton(int index);
    bool pressButtonWithTitle(const std::string& title);
    void dismissWithClickedButtonIndex(int index, bool animated);
    void dismiss();
    const std::optional<int>& dismissedButtonIndex() const { return dismissedIndex_; }

    std::string describe() const;

private:
    void show(Anchor anchor, bool animated);
    void remove();

    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    int tag_ = 0;
    Style style_ = Style::Automatic;
    bool visible_ = false;
    bool closing_ = false;
    Anchor anchor_ = Anchor::None;
    std::weak_ptr<BarButtonItem> anchorItem_;
    std::weak_ptr<View> anchorView_;
    Rect anchorRect_;
    bool animated_ = false;
    std::optional<int> dismissedIndex_;
};

}
