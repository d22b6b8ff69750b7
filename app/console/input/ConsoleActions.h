#pragma once

#include "console/input/ExternalEditor.h"

#include "kit/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {
class BarButtonItem;
class Object;
class TableView;
class View;
class ViewController;
}

namespace console {

class Presenter;

// The user's input as actions on the kit, against the last frame drawn:
// rows, fields and links by the numbers it showed, buttons by their titles.
// Each answers an empty text when it acted, else what stopped it.
class ConsoleActions {
public:
    explicit ConsoleActions(Presenter& presenter);

    std::string moveCursor(int delta);
    // Rows count from 1, as drawn.
    std::string moveCursorTo(int row);
    // Opens (taps) the row; without a number the row under the cursor. A
    // row that holds a text field or switch gives it the keyboard or flips it.
    std::string openRow(std::optional<int> row = std::nullopt);
    std::string back();
    // By number from 1 or by title.
    std::string chooseTab(const std::string& tab);
    // A button of the alert or action sheet on top (by number or title),
    // else a bar button, button, segment or strip tab by title.
    std::string press(const std::string& button);
    std::string pressBarButton(bool left);
    // The same from the [ and ] keys, which leave sending to s and
    // cancelling to Esc: a Send or Cancel button there is not pressed.
    std::string pressBarButtonByKey(bool left);
    // Gives input `field` (from 1) the keyboard; with a value, replaces its
    // text (text fields), or picks the segment, strip tab or picker row
    // with that title or number; a switch flips (or takes "on" / "off").
    std::string field(int field, const std::optional<std::string>& value = std::nullopt);
    // Typing into whatever has the keyboard.
    std::string type(const std::string& text);
    std::string erase();
    std::string pressReturn();
    // Leaves the field that has the keyboard.
    std::string leaveField();
    // The composer's Send (or the screen's Send or Done button).
    std::string send();
    // The picture picker on top takes the picture in this file: a readable
    // JPEG, PNG or GIF ("~/" is the home folder).
    std::string pickPicture(const std::string& path);
    bool isPickingPicture() const;
    std::string refresh();
    // Swipes the row under the cursor (or row N): the first call only says
    // what would go, a second on the same row, with nothing else between,
    // presses its Delete.
    std::string deleteRow(std::optional<int> row = std::nullopt);
    // Whether a row was swiped (d) and the next d deletes it.
    bool isDeletePending() const { return !swipedObject_.expired(); }
    // Any other action puts the swiped row back.
    void forgetPending();
    // Taps the body of the post under the cursor (or in row N), away from
    // its links and pictures: the screen opens the post on its own.
    std::string tapPostBody(std::optional<int> row = std::nullopt);
    // The list's "Next Page" (forward) or "Previous Page" button, wherever
    // its row lies; the new page is read from its top. A list that grows
    // instead ("Load More Threads") loads more going forward.
    std::string turnPage(int direction);
    // Whether a page was turned since the last call, so that the screen
    // shows the new page from its very top.
    bool takePageTurn() { return std::exchange(pageTurned_, false); }
    // Whether the list shows a Next Page or Previous Page button.
    bool hasPages() const;
    // Whether the list ends in a row that loads more of it.
    bool hasLoadMore() const;
    // Whether the screen has its own Next or Previous button (the photo
    // browser's), which n and p press.
    bool hasSteps() const;
    // The web page on top goes to the user's browser, through the page's
    // own menu entry.
    std::string openPageInBrowser();
    bool showsWebPage() const;
    std::string openURL(const std::string& url);
    std::string followLink(int link);
    // Escape: the alert's or sheet's cancel button, a tap outside the
    // pop-over, leaving the field, else back.
    std::string cancel();
    // What is on top closes: the alert or menu (its cancel button), the
    // pop-over, or the form on top (its Cancel button, else the modal screen
    // goes). Answers false with a reason when nothing is on top.
    bool closeTop(std::string& result);
    // Whether closeTop() would throw away text typed into the text editor on
    // top (which, unlike the composer, does not ask).
    bool closingDropsText() const;
    // The screen on top goes: what closeTop() closes, else back. Answers
    // false when the user is on a first screen already.
    bool leaveScreen(std::string& result);

    // Tab: field `field` (from 1) becomes the one to act on, marked. A text
    // input also takes the keyboard; another control only changes with
    // activateFocus(), so moving never changes a control.
    std::string focusField(int field);
    // The next (or previous) field after the one with the keyboard or mark;
    // after the fields come the buttons and bar buttons shown.
    std::string focusNextField(int direction);
    // The next (or previous) text input of the screen after the one with the
    // keyboard, round to the first: never a button, a switch or an alert.
    std::string focusNextTextField(int direction);
    // Space or Enter on the marked field: a switch flips, a segmented
    // control, tab strip or picker moves to its next choice, a text input
    // takes the keyboard again, a button is pressed. Answers false when
    // nothing is marked.
    bool activateFocus(std::string& result);
    // Left or Right on a marked segmented control, tab strip or picker: its
    // previous or next choice, round. Answers false when none is marked.
    bool stepChoice(int direction, std::string& result);

    // Whether the user is on a screen with nothing to go back to: no alert,
    // menu, pop-over or modal screen on top, at the root of its stack.
    bool isOnFirstScreen() const;
    // The field `field` (from 1) drawn, or null.
    std::shared_ptr<kit::View> fieldView(int field) const;
    // The text field held by the row under the cursor, or null.
    std::shared_ptr<kit::View> rowField() const;
    // Writes the text of a text field or text view with `runEditor` (the
    // user's editor) and puts the result in, as typing would. A field of
    // one line takes the lines joined; a secret field is never written out.
    using EditorRun = std::function<ExternalEditor::Result(const std::string& text)>;
    std::string editField(const std::shared_ptr<kit::View>& field, const EditorRun& runEditor);

    // Whether field `field` (from 1), or the input with the keyboard when 0,
    // hides what is typed into it.
    bool isSecureField(int field) const;

    // Tab `tab` (from 1) of the tab bar shown, when it is the one showing
    // and has screens opened over its first: its title, else nothing.
    // Choosing it again would go back to that first screen.
    std::string showingTabWithPath(int tab) const;
    // The buttons of the navigation bar of the screen that takes input,
    // left first, a bar of several buttons as its buttons.
    struct BarKey {
        enum class Role { Send, Cancel, Other };
        std::string title;
        Role role = Role::Other;
        bool left = false;
    };
    std::vector<BarKey> barKeys() const;

    // Text the user typed that is not sent yet (a message, a caption),
    // said as "the text of <screen>"; empty when there is none.
    std::string unsentText() const;
    // Whatever has the keyboard was typed into.
    void noteTyped();

    // Whether a text input has the keyboard.
    static bool isEditing();
    // Whether typing reaches the input that has the keyboard: not while an
    // alert or menu covers it (an alert's own text field still takes it).
    bool canType() const;

private:
    // The screen's left or right bar button, or why there is none to press.
    struct BarButton {
        std::shared_ptr<kit::BarButtonItem> item;
        std::string why;
    };
    BarButton barButton(bool left);
    // Whether a button or bar button titled `title` is shown.
    bool showsStep(const std::string& title) const;
    std::shared_ptr<kit::TableView> table() const;
    // The cursor to the row of the list that holds `view`, if one does.
    void cursorToRowOf(const kit::View& view);
    // The number of the first field of the list below the rows drawn, drawn
    // now (the cursor goes down to it), or 0 when there is none.
    int fieldFurtherDown();
    std::shared_ptr<kit::ViewController> inputScreen() const;
    std::string blocked() const;
    // Where Tab stops: the fields in order, then the buttons and bar buttons
    // that can be pressed.
    std::vector<std::shared_ptr<kit::Object>> tabStops() const;
    // Row N (or the one under the cursor), the cursor moved there; else why not.
    std::string rowToActOn(std::optional<int> row, std::shared_ptr<kit::TableView>& table, kit::IndexPath& indexPath);

    // Presses the list's "Load More" button.
    std::string loadMore();

    // After a control that shows another page of the list: the cursor goes
    // to its first row.
    void toFirstRowIfTurning(const kit::Object& control);

    Presenter& presenter_;
    // The row the last deleteRow() swiped, waiting for its Delete.
    std::weak_ptr<kit::TableView> swipedTable_;
    std::weak_ptr<kit::Object> swipedObject_;
    bool pageTurned_ = false;
};

}
