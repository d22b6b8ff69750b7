/*
 * Declares the search bar and the delegate it consults. Code setters change state quietly and only
 * mark the display as needed, while the user actions go through first responder and call the
 * delegate. The four responder hooks turn the base view's responder changes into should and did
 * delegate calls.
 */
#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {

class SearchBar;

// Every method has a default, so a delegate overrides only what it needs; the should methods
// default to yes.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    // Answering false keeps the bar from editing, which makes tap, type and setTextByUser fail.
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    // Answering false keeps the bar editing when it is asked to resign.
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    // Sent on each user change with the whole new text, never for setText.
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

// A search field in a bar, with an optional cancel button.
class SearchBar : public View {
public:
    enum class BarStyle { Default, Black };

    explicit SearchBar(Rect frame = { 0, 0, 320, 44 });

    // Code changes tell no delegate.
    const std::string& text() const { return text_; }
    void setText(std::string t)
    {
        // The caret moves to the end even when the text is unchanged.
        caret_ = t.size();
        if (t == text_) return;
        text_ = std::move(t);
        Display::setNeeded();
    }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p)
    {
        if (p == placeholder_) return;
        placeholder_ = std::move(p);
        Display::setNeeded();
    }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool on, bool animated = false)
    {
        // The animated flag is recorded and the display marked on every call, even when nothing
        // changed.
        showsCancel_ = on, lastAnimated_ = animated;
        Display::setNeeded();
    }
    bool lastChangeAnimated() const { return lastAnimated_; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s) { barStyle_ = s; }

    std::weak_ptr<SearchBarDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }

    bool isEditing() const { return isFirstResponder(); }

    // The user's actions; typing and the buttons start editing when needed.
    bool tap() { return becomeFirstResponder(); }
    // Inserts at the insertion point.
    bool type(const std::string& text);
    // Puts the insertion point at the end.
    bool setTextByUser(std::string text);
    // The insertion point, a byte offset on a character boundary.
    std::size_t caret() const { return caret_; }
    void setCaret(std::size_t offset);
    bool pressSearch();
    // Only while the cancel button shows.
    bool pressCancel();

    bool canBecomeFirstResponder() const override { return true; }
    std::string typeName() const override { return "SearchBar"; }

protected:
    bool willBecomeFirstResponder() override;
    bool willResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    std::string describeDetails() const override;

private:
    std::string text_;
    // Byte offset into text_.
    std::size_t caret_ = 0;
    std::string placeholder_;
    // pressCancel works only while this is set.
    bool showsCancel_ = false;
    bool lastAnimated_ = false;
    std::optional<Color> tint_;
    BarStyle barStyle_ = BarStyle::Default;
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}
