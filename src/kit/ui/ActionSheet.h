#pragma once

#include "kit/ui/ButtonPrompt.h"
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
class ActionSheet : public ButtonPrompt {
public:
    enum class Style { Automatic, Default, BlackTranslucent, BlackOpaque };
    enum class Anchor { None, BarButtonItem, View, Rect };

    // Buttons in order: destructive (when given), others, cancel (when given).
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<ActionSheet> make(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        std::vector<std::string> otherButtonTitles = {});

    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int i) { destructiveIndex_ = i; }

    std::weak_ptr<ActionSheetDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }

    // Controls of the sheet's own (a wheel with its Done and Cancel), shown
    // above its buttons; made on first use.
    std::shared_ptr<View> contentView();
    const std::shared_ptr<View>& existingContentView() const { return contentView_; }
    // The sheet's size once shown, when a screen enlarges it for its own
    // controls; zero for the platform's own size.
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }

    // Showing registers with the shared window and records the anchor.
    void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    void showInView(const std::shared_ptr<View>& view);
    void showFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated);
    Anchor anchor() const { return anchor_; }
    std::shared_ptr<BarButtonItem> anchorItem() const { return anchorItem_.lock(); }
    std::shared_ptr<View> anchorView() const { return anchorView_.lock(); }
    const Rect& anchorRect() const { return anchorRect_; }
    bool shownAnimated() const { return animated_; }

    std::string describe() const;

protected:
    std::string buttonNotes(int index) const override;
    void tellClicked(int index) override;
    void tellWillDismiss(int index) override;
    void tellDidDismiss(int index) override;
    void tellCancel() override;

private:
    void show(Anchor anchor, bool animated);

    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::shared_ptr<View> contentView_;
    Rect bounds_;
    int destructiveIndex_ = -1;
    Style style_ = Style::Automatic;
    Anchor anchor_ = Anchor::None;
    std::weak_ptr<BarButtonItem> anchorItem_;
    std::weak_ptr<View> anchorView_;
    Rect anchorRect_;
    bool animated_ = false;
};

}
