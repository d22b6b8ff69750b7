/*
 * Builds an action sheet on ButtonPrompt's button list and passes its button events to a delegate
 * held weakly. The constructor adds the destructive button first, then the others, then cancel.
 * With all three kinds and two others, destructive is 0, the others are 1 and 2, and cancel is 3.
 * The three show methods record their anchor, then go through one private show; the tell overrides
 * forward each event to the delegate while it lives.
 */
#include "kit/ui/ActionSheet.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/View.h"

namespace kit {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : ButtonPrompt(std::move(title))
    , delegate_(std::move(delegate))
{
    if (destructiveButtonTitle) destructiveIndex_ = addButtonWithTitle(std::move(*destructiveButtonTitle));
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
    if (cancelButtonTitle) setCancelButtonIndex(addButtonWithTitle(std::move(*cancelButtonTitle)));
}

std::shared_ptr<ActionSheet> ActionSheet::make(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    return std::make_shared<ActionSheet>(std::move(title), std::move(delegate), std::move(cancelButtonTitle),
        std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

std::shared_ptr<View> ActionSheet::contentView()
{
    if (!contentView_) contentView_ = std::make_shared<View>();
    return contentView_;
}

void ActionSheet::show(Anchor anchor, bool animated)
{
    // A sheet that is already visible is not presented again, and its anchor kind and animated
    // flag stay as they were.
    if (isVisible()) return;
    anchor_ = anchor;
    animated_ = animated;
    present();
}

void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated)
{
    anchorItem_ = item;
    show(Anchor::BarButtonItem, animated);
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    // showInView always animates and records no rectangle.
    anchorView_ = view;
    show(Anchor::View, true);
}

void ActionSheet::showFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated)
{
    anchorRect_ = rect;
    anchorView_ = inView;
    show(Anchor::Rect, animated);
}

std::string ActionSheet::buttonNotes(int index) const
{
    // Adds " (destructive)" only at destructiveIndex_, which stays -1 and so marks no button when
    // no destructive title was given.
    return ButtonPrompt::buttonNotes(index) + (index == destructiveIndex_ ? " (destructive)" : "");
}

void ActionSheet::tellClicked(int index)
{
    if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
}

void ActionSheet::tellWillDismiss(int index)
{
    if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}

void ActionSheet::tellDidDismiss(int index)
{
    if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

void ActionSheet::tellCancel()
{
    if (auto d = delegate_.lock()) d->actionSheetCancel(*this);
}

std::string ActionSheet::describe() const
{
    std::string s = "ActionSheet \"" + title() + "\" " + describeButtons();
    if (tag()) s += " tag=" + std::to_string(tag());
    return s;
}

}
