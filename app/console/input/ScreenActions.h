#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kit {
class BarButtonItem;
class ViewController;
}

namespace console {

class ConsoleActions;
struct FrameControl;

// What is done to the screen in front as a whole: its bar buttons, the tab
// bar, going back or closing what is on top, sending what it writes, the
// web page it shows, the picture picker.
class ScreenActions {
public:
    explicit ScreenActions(ConsoleActions& actions);

    std::string back();
    // Whether back() has somewhere to go.
    bool canGoBack() const;
    // By number from 1 or by title.
    std::string chooseTab(const std::string& tab);
    // Tabs of the tab bar shown (0 without one).
    int tabCount() const;
    // Tab `tab` (from 1) of the tab bar shown, when it is the one showing
    // and has screens opened over its first: its title, else nothing.
    // Choosing it again would go back to that first screen.
    std::string showingTabWithPath(int tab) const;
    // A button of the alert or action sheet on top (by number or title),
    // else a bar button, button, segment or strip tab by title.
    std::string press(const std::string& button);
    std::string pressBarButton(bool left);
    // The same from the [ and ] keys, which leave sending to s and
    // cancelling to Esc: a Send or Cancel button there is not pressed.
    std::string pressBarButtonByKey(bool left);
    // The composer's Send (or the screen's Send or Post button).
    std::string send();
    // Whether send() has something to send on this screen.
    bool canSend() const;
    // Whether the screen in front is sending its text (the composer's
    // "Sending..."), when it takes no typing.
    bool isSending() const;

    // The buttons of the navigation bar of the screen that takes input,
    // left first, a bar of several buttons as its buttons.
    struct BarKey {
        enum class Role { Send, Cancel, Other };
        std::string title;
        Role role = Role::Other;
        bool left = false;
    };
    std::vector<BarKey> barKeys() const;

    // The picture picker on top takes the picture in this file: a readable
    // JPEG, PNG or GIF ("~/" is the home folder).
    std::string pickPicture(const std::string& path);
    // The web page on top goes to the user's browser, through the page's
    // own menu entry.
    std::string openPageInBrowser();
    bool showsWebPage() const;
    std::string openURL(const std::string& url);

    // Escape: the alert's or sheet's cancel button, a tap outside the
    // pop-over, leaving the field, else back.
    std::string cancel();
    // What is on top closes: the alert or menu (its cancel button), the
    // pop-over, or the form on top (its Cancel button; a screen pushed inside
    // a modal one goes back to it; else the modal screen goes). Answers false
    // with a reason when nothing is on top. Whatever would take typed text
    // away asks first (TypedTextGuard), as back, tabs and addresses do.
    bool closeTop(std::string& result);
    // Whether closeTop() has something to close.
    bool canClose() const;
    // The screen on top goes: what closeTop() closes, else back. Answers
    // false when the user is on a first screen already.
    bool leaveScreen(std::string& result);

private:
    // The screens a button of this title takes away (Exit and Home leave
    // the forum), for the question about their typed text.
    std::vector<std::shared_ptr<kit::ViewController>> goneWith(const std::string& title) const;
    std::string pressControl(const FrameControl& control, const std::string& button);
    // The screen's left or right bar button, or why there is none to press.
    struct BarButton {
        std::shared_ptr<kit::BarButtonItem> item;
        std::string why;
    };
    BarButton barButton(bool left) const;

    ConsoleActions& actions_;
};

}
