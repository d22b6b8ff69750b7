#pragma once

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {

// A screen that is a table: it owns the table's data source and delegate
// (the table only points at them), shows a loading, error or empty view over
// the table, and opens the URL of a tapped row through the navigator when
// shouldOpenURL agrees (the default delegate's doing).
//
// Setting a data source reloads the table and shows the empty view when the
// data source has no rows, unless a loading view is up. Of the three
// overlays only one shows: loading before error before empty.
class TableViewController : public ViewController {
public:
    using TableViewFactory = std::function<std::shared_ptr<TableView>(Rect frame, TableViewStyle style)>;

    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
    ~TableViewController() override;

    // Every table screen makes its table through this; the styled-text
    // engine installs its own table class here. Null restores the default.
    static void setTableViewFactory(TableViewFactory factory);

    // Loads the view on first use.
    std::shared_ptr<TableView> tableView();
    TableViewStyle tableViewStyle() const { return style_; }
    // Before the view loads.
    void setTableViewStyle(TableViewStyle style) { style_ = style; }
    // Row heights from the cell classes (rowHeightForObject).
    bool variableHeightRows() const { return variableHeightRows_; }
    void setVariableHeightRows(bool on);
    // The table shrinks while the keyboard is up.
    bool autoresizesForKeyboard() const { return autoresizesForKeyboard_; }
    void setAutoresizesForKeyboard(bool on) { autoresizesForKeyboard_ = on; }
    bool showTableShadows() const { return showTableShadows_; }
    void setShowTableShadows(bool on) { showTableShadows_ = on; }

    const std::shared_ptr<TableViewDataSource>& dataSource() const { return dataSource_; }
    virtual void setDataSource(std::shared_ptr<TableViewDataSource> dataSource);
    // The table's delegate, made by createDelegate() when the view loads.
    std::shared_ptr<TableViewDelegate> tableDelegate();
    // The default opens tapped rows' URLs and hands taps to didSelectObject.
    virtual std::shared_ptr<TableViewDelegate> createDelegate();

    // Redraws the rows from the data source.
    void reload();

    // Overlays. The defaults: an activity label with the data source's
    // loading text; an error view with the data source's empty (or error)
    // title, subtitle and image. Showing the empty view detaches the data
    // source from the table, as the toolkit did; hiding it brings it back.
    virtual void showLoading(bool show);
    virtual void showEmpty(bool show);
    virtual void showError(bool show);
    const std::shared_ptr<View>& loadingView() const { return loadingView_; }
    void setLoadingView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& emptyView() const { return emptyView_; }
    void setEmptyView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& errorView() const { return errorView_; }
    void setErrorView(std::shared_ptr<View> view);
    // The overlay that shows, or null.
    std::shared_ptr<View> overlayView() const;
    // Where the overlay goes: the table's frame.
    virtual Rect rectForOverlayView();
    // The table's frame less its header view at the top: for screens whose
    // header (tabs, a page strip) stays usable under a loading overlay.
    Rect rectBelowTableHeader() const;
    // Places the overlay again (after a rotation or a header change).
    void layoutOverlayView();

    // Asked before a tapped row's URL opens.
    virtual bool shouldOpenURL(const std::string& url);
    // Every row tap, after the URL (if any) was opened.
    virtual void didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath);

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // "Edit" that toggles editing and reads "Done" meanwhile.
    std::shared_ptr<BarButtonItem> editButtonItem();

    // The keyboard came up with this height, or went down.
    void keyboardWillShow(double height);
    void keyboardWillHide();
    double keyboardHeight() const { return keyboardHeight_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::string typeName() const override { return "TableViewController"; }

private:
    void updateOverlay();
    void updateEditButton();

    TableViewStyle style_;
    bool variableHeightRows_ = false;
    bool autoresizesForKeyboard_ = false;
    bool showTableShadows_ = false;
    bool editing_ = false;
    double keyboardHeight_ = 0;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<TableViewDataSource> dataSource_;
    std::shared_ptr<TableViewDelegate> delegate_;
    std::shared_ptr<View> loadingView_;
    std::shared_ptr<View> emptyView_;
    std::shared_ptr<View> errorView_;
    std::shared_ptr<View> shownOverlay_;
    std::shared_ptr<BarButtonItem> editButton_;
};

}
