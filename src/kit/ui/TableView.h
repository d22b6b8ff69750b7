#pragma once

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableCellClass.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/Touch.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class StyledNode;
class StyledText;
class StyledTextLabel;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// One insert, delete or reload the table was told about, with the animation
// it asked for. Animations are recorded, never run.
struct TableUpdate {
    enum class Kind { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };
    Kind kind;
    std::vector<IndexPath> rows;
    std::vector<int> sections;
    TableViewRowAnimation animation;
};

// A scrolling list of rows in sections. The data source (held weakly, as the
// platform did) says what the rows are; the table makes cells for the rows
// in view, binds their objects and reuses cells of the same class as rows
// scroll out and in or the data reloads. With no height yet, every row counts
// as in view.
//
// A tap runs in the platform's order: touchesBegan, touchesEnded (the
// table's own handling, then the delegate's touchesEnded), and only after
// that whole chain the row selection with didSelectRowAtIndexPath. A
// subclass that overrides touchesEnded (and calls this one first) can thus
// set a flag that the row handler reads.
//
// A touch whose view is (or lies in) a styled-text label of a row
// highlights the link, button or picture under it from touchesBegan until
// the tap is over; highlightedLabel() answers that label meanwhile.
class TableView : public ScrollView {
public:
    static constexpr double kPlainHeaderHeight = 22;
    static constexpr double kGroupedHeaderHeight = 36;
    static constexpr double kGroupedSectionSpacing = 10;
    static constexpr double kGroupedCellMargin = 10;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // Rows as high as their cell class says for their object.
    bool variableHeightRows() const { return variableHeightRows_; }
    void setVariableHeightRows(bool on);
    // The width rows are laid out in: the frame's, or the screen's while the
    // table has none.
    double contentWidth() const;
    // Space left and right of grouped rows; none for plain tables.
    double cellMargin() const { return style_ == TableViewStyle::Grouped ? kGroupedCellMargin : 0; }

    const std::shared_ptr<View>& tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) { separatorColor_ = color; }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }

    // Asks the data source again for everything, rebinding the cells in view.
    // The selection and the recorded updates are cleared.
    void reloadData();
    // Whether the rows of the current data source were loaded; a new data
    // source is loaded at the next look at the rows.
    bool hasLoadedData() const { return loaded_; }
    // How many reloads have run, for tests that check a screen redrew.
    int reloadCount() const { return reloadCount_; }

    // Counts and rows as of the last reload or update.
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    bool isValid(const IndexPath& indexPath) const;
    // The data source's object for a row, or null.
    std::shared_ptr<Object> objectAtIndexPath(const IndexPath& indexPath) const;
    std::string titleForHeaderInSection(int section) const;

    // Geometry in content coordinates.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    Rect rectForHeaderInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;

    // The rows in view and their cells, made on demand.
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    // Null when the row is not in view (scroll to it first).
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;

    // A cell of that class that left the view, prepared for reuse, or null.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // A new cell of the class, named for reuse.
    std::shared_ptr<TableViewCell> makeCell(const TableCellClass& cellClass);

    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);
    void scrollToTop(bool animated);
    // The side index: scrolls to the section the data source names for the
    // entry. Answers whether it found one.
    bool tapSectionIndexTitle(const std::string& title);

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    bool lastSelectionAnimated() const { return lastSelectionAnimated_; }

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The user's edits. A delete goes to the data source's commitEditingStyle
    // when the row's editing style is delete; a move (in edit mode) to its
    // moveRowAtIndexPath when the row may move. Answer whether they went.
    bool userDeletesRow(const IndexPath& indexPath);
    bool userMovesRow(const IndexPath& from, const IndexPath& to);

    // Tell the table what changed in the data source. Inside a begin/end
    // pair the changes apply together at the end.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation);
    void insertSections(std::vector<int> sections, TableViewRowAnimation animation);
    void deleteSections(std::vector<int> sections, TableViewRowAnimation animation);
    void reloadSections(std::vector<int> sections, TableViewRowAnimation animation);
    // Since the last reload, oldest first.
    const std::vector<TableUpdate>& updates() const { return updates_; }

    virtual void touchesBegan(const std::vector<Touch>& touches, const TouchEvent& event);
    virtual void touchesEnded(const std::vector<Touch>& touches, const TouchEvent& event);
    // A whole tap at a point in content coordinates, on `touch.view`: the
    // touch calls, then the selection of the row under it. Answers whether
    // a row was selected.
    bool tap(const Touch& touch);
    // Scrolls the row into view and taps its middle, on `target` (a view in
    // the cell) or the cell's content view.
    bool tapRowAtIndexPath(const IndexPath& indexPath, std::shared_ptr<View> target = nullptr);
    // The detail button of a row that has one; otherwise a tap on the row.
    bool tapAccessoryAtIndexPath(const IndexPath& indexPath);
    // A tap on a node (a link, a picture) of a styled text shown in the
    // row: the row is scrolled into view and the label that shows `text`
    // is touched where it draws the node. Answers whether it found both.
    bool tapStyledTextNode(const IndexPath& indexPath, const StyledText& text, const StyledNode& node);

    // The styled-text label under the touch now running, while it
    // highlights a node.
    std::shared_ptr<StyledTextLabel> highlightedLabel() const { return highlightedLabel_.lock(); }

    // Sections with their titles and the rows' texts, one a line.
    std::string describeRows() const;

    void layoutSubviews() override;
    std::string typeName() const override { return "TableView"; }

protected:
    std::string describeDetails() const override;
    void didScroll() override;
    void didEndDragging(bool willDecelerate) override;

private:
    struct SectionGeometry {
        double headerY = 0;
        double headerHeight = 0;
        std::vector<double> rowY;
        std::vector<double> rowHeight;
        double footerHeight = 0;
        std::string title;
    };

    void computeGeometry();
    double heightForRow(const IndexPath& indexPath, const std::shared_ptr<Object>& object) const;
    double headerHeightFor(int section, const std::string& title) const;
    double maxOffsetY() const;
    void ensureLayout();
    void layoutCells();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void enqueueAll();
    void applyUpdates();
    void record(TableUpdate update);
    void placeHeaderAndFooter();
    // Puts `view` in place of the header or footer view held in `slot`.
    void replaceEdgeView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = TableViewCell::kDefaultRowHeight;
    bool variableHeightRows_ = false;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    std::optional<Color> separatorColor_;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;

    bool loaded_ = false;
    int reloadCount_ = 0;
    std::vector<SectionGeometry> sections_;
    double contentHeight_ = 0;
    bool geometryDirty_ = true;
    bool cellsDirty_ = true;
    Point laidOutOffset_;
    Size laidOutSize_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;

    std::optional<IndexPath> selected_;
    bool lastSelectionAnimated_ = false;
    std::optional<IndexPath> touched_;
    std::weak_ptr<StyledTextLabel> highlightedLabel_;
    bool editing_ = false;
    int updateDepth_ = 0;
    std::vector<TableUpdate> updates_;
    std::size_t appliedUpdates_ = 0;
};

}
