#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/Control.h"
#include "kit/ui/Font.h"

#include <memory>
#include <string>

namespace kit {

class TextField;

// Every call has the platform's default answer.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // `location` and `length` count bytes of the UTF-8 text.
    virtual bool textFieldShouldChangeCharacters(TextField&, std::size_t location, std::size_t length, const std::string& replacement)
    {
        (void)location, (void)length, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// A one-line text input. Editing is being first responder.
class TextField : public Control {
public:
    enum class ReturnKey { Default, Go, Next, Done, Search, Send, Join, Route };
    enum class Keyboard { Default, ASCII, NumbersAndPunctuation, URL, NumberPad, PhonePad, Email, Decimal };
    enum class ClearButton { Never, WhileEditing, UnlessEditing, Always };
    enum class Capitalization { None, Words, Sentences, All };
    enum class BorderStyle { None, Line, Bezel, RoundedRect };

    explicit TextField(Rect frame = {});

    // Code changes tell no delegate; the insertion point moves to the end.
    const std::string& text() const { return text_; }
    void setText(std::string t);
    // The insertion point, a byte offset on a character boundary.
    std::size_t caret() const { return caret_; }
    // Clamped to the text and moved back to a character boundary.
    void setCaret(std::size_t offset);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p)
    {
        if (p == placeholder_) return;
        placeholder_ = std::move(p);
        Display::setNeeded();
    }
    bool isSecure() const { return secure_; }
    void setSecure(bool on)
    {
        if (on == secure_) return;
        secure_ = on;
        Display::setNeeded();
    }
    ReturnKey returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKey k) { returnKey_ = k; }
    Keyboard keyboardType() const { return keyboard_; }
    void setKeyboardType(Keyboard k) { keyboard_ = k; }
    ClearButton clearButtonMode() const { return clearButton_; }
    void setClearButtonMode(ClearButton m) { clearButton_ = m; }
    Capitalization autocapitalization() const { return capitalization_; }
    void setAutocapitalization(Capitalization c) { capitalization_ = c; }
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool on) { autocorrection_ = on; }
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b) { border_ = b; }
    const Font& font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    // Shown in place of the keyboard, and above it.
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }
    const std::shared_ptr<View>& inputAccessoryView() const { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { accessoryView_ = std::move(v); }

    std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

    bool isEditing() const { return isFirstResponder(); }

    // The user's actions. Each starts editing first when needed (a tap).
    // Typing inserts at the insertion point, asking
    // textFieldShouldChangeCharacters, then sends EditingChanged.
    bool type(const std::string& text);
    // Removes the character before the insertion point (UTF-8 aware).
    bool deleteBackward();
    // The user replaces `length` bytes from `location` (a cut, a paste over
    // a selection): asked and sent as typing is; the insertion point ends
    // behind the replacement.
    bool replaceCharacters(std::size_t location, std::size_t length, const std::string& replacement);
    // The clear button; asks textFieldShouldClear.
    bool clear();
    // The return key; answers what textFieldShouldReturn said.
    bool pressReturn();
    // A tap in the field: becomes first responder when the delegate agrees.
    bool tap() { return becomeFirstResponder(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    Size sizeThatFits(Size limit) const override;
    std::string typeName() const override { return "TextField"; }

protected:
    bool willBecomeFirstResponder() override;
    bool willResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    std::string describeDetails() const override;

private:
    bool replace(std::size_t location, std::size_t length, const std::string& replacement);

    std::string text_;
    std::size_t caret_ = 0;
    std::string placeholder_;
    bool secure_ = false;
    ReturnKey returnKey_ = ReturnKey::Default;
    Keyboard keyboard_ = Keyboard::Default;
    ClearButton clearButton_ = ClearButton::Never;
    Capitalization capitalization_ = Capitalization::Sentences;
    bool autocorrection_ = true;
    BorderStyle border_ = BorderStyle::None;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}
