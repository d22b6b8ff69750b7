#pragma once

#include "kit/ui/IndexPath.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kit {
class Object;
class TableView;
}

namespace console {

class ConsoleActions;

// What is done to the rows of a list: moving the cursor, opening, swiping,
// tapping a post, turning pages, following links by number.
class ListActions {
public:
    explicit ListActions(ConsoleActions& actions);

    std::string moveCursor(int delta);
    // Rows count from 1, as drawn.
    std::string moveCursorTo(int row);
    // Opens (taps) the row; without a number the row under the cursor. A
    // row that holds a text field or switch gives it the keyboard or flips it.
    std::string openRow(std::optional<int> row = std::nullopt);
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
    std::string followLink(int link);

    // After a control that shows another page of the list (or loads more
    // of it): the cursor goes to its first row.
    void afterPress(const kit::Object& control);

private:
    // Presses the list's "Load More" button.
    std::string loadMore();
    // Whether a button or bar button titled `title` is shown.
    bool showsStep(const std::string& title) const;
    // Whether more rows were asked for on this list and have not come.
    bool isLoadingMore(const kit::TableView& table) const;
    // Row N (or the one under the cursor), the cursor moved there; else why not.
    std::string rowToActOn(std::optional<int> row, std::shared_ptr<kit::TableView>& table, kit::IndexPath& indexPath);

    ConsoleActions& actions_;
    // The row the last deleteRow() swiped, waiting for its Delete.
    std::weak_ptr<kit::TableView> swipedTable_;
    std::weak_ptr<kit::Object> swipedObject_;
    bool pageTurned_ = false;
    // The list whose "Load More" was pressed, and its rows then.
    std::weak_ptr<kit::TableView> moreAskedOf_;
    int rowsWhenAsked_ = 0;
};

}
