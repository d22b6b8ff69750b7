#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kit {

class TextView;

// Every call is optional.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual void textViewDidEndEditing(TextView&) { }
    // The user changed the text (code changes tell nobody).
    virtual void textViewDidChange(TextView&) { }
};

// A multi-line text editor: the composers' bodies. The selection counts
// bytes of the UTF-8 text and always lies on character boundaries, so text
// inserted at it never splits a character.
class TextView : public View {
public:
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };

    explicit TextView(Rect frame = {});

    const std::string& text() const { return text_; }
    // Puts the cursor at the end.
    void setText(std::string text);
    Range selectedRange() const { return selection_; }
    // Clamped to the text and moved back to character boundaries.
    void setSelectedRange(Range range);
    bool isEditable() const { return editable_; }
    void setEditable(bool on)
    {
        if (on == editable_) return;
        editable_ = on;
        Display::setNeeded();
    }
    const Font& font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }

    std::weak_ptr<TextViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }

    // The user's actions; each starts editing first (a tap). Typing replaces
    // the selection and leaves the cursor behind the typed text.
    bool type(const std::string& text);
    bool deleteBackward();
    bool tap() { return becomeFirstResponder(); }

    bool canBecomeFirstResponder() const override { return editable_; }
    std::string typeName() const override { return "TextView"; }

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    std::string describeDetails() const override;

private:
    std::size_t boundaryAtOrBefore(std::size_t offset) const;
    void changed();

    std::string text_;
    Range selection_;
    bool editable_ = true;
    Font font_ = Font::system(17);
    std::weak_ptr<TextViewDelegate> delegate_;
};

}
