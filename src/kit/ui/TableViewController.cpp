/*
 * Runs a screen whose root view holds one table view, wired to the controller's data source and to
 * a delegate made by createDelegate. At most one overlay (loading, error or empty) covers the
 * table at a time. The table is made in loadView, through a process-wide factory when one is set.
 * Settings made before loading, such as editing, variable row heights and the data source, are
 * kept in fields and pushed onto the table once it exists. Showing the empty state detaches the
 * data source from the table so it draws no rows; hiding it reattaches the source and reloads.
 */
#include "kit/ui/TableViewController.h"

#include "kit/base/Localization.h"
#include "kit/base/SharedInstances.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/TableViewControllerDelegate.h"

#include <algorithm>

namespace kit {

namespace {

TableViewController::TableViewFactory& tableViewFactory()
{
    // One factory is shared by every controller in the process; an empty function means a plain
    // TableView.
    static TableViewController::TableViewFactory factory;
    return factory;
}

}

TableViewController::TableViewController(TableViewStyle style)
    : style_(style)
{
}

TableViewController::~TableViewController() = default;

void TableViewController::setTableViewFactory(TableViewFactory factory)
{
    // Only tables made by later loadView calls are affected.
    tableViewFactory() = std::move(factory);
}

void TableViewController::loadView()
{
    ViewController::loadView();
    auto root = view();
    auto& factory = tableViewFactory();
    tableView_ = factory ? factory(root->bounds(), style_) : nullptr;
    // A factory that answers null also falls back to the plain table.
    if (!tableView_) {
        tableView_ = std::make_shared<TableView>(root->bounds(), style_);
    }
    tableView_->setVariableHeightRows(variableHeightRows_);
    // Applies the editing state set before the view loaded, without animation.
    tableView_->setEditing(editing_, false);
    root->addSubview(tableView_);
    // The table keeps its delegate only through a weak pointer, so this field is what keeps the
    // delegate alive.
    delegate_ = createDelegate();
    tableView_->setDelegate(delegate_);
    if (dataSource_) {
        tableView_->setDataSource(dataSource_);
        // While a loading view is set, the empty check is skipped, so the data source stays
        // attached and no empty view is built.
        if (!loadingView_) {
            showEmpty(dataSource_->isEmpty(*tableView_));
        }
    }
    updateOverlay();
}

std::shared_ptr<TableView> TableViewController::tableView()
{
    // view() is called only for its side effect of loading the root view, which builds tableView_.
    view();
    return tableView_;
}

void TableViewController::setVariableHeightRows(bool on)
{
    variableHeightRows_ = on;
    if (tableView_) {
        tableView_->setVariableHeightRows(on);
    }
}

std::shared_ptr<TableViewDelegate> TableViewController::tableDelegate()
{
    view();
    return delegate_;
}

std::shared_ptr<TableViewDelegate> TableViewController::createDelegate()
{
    return std::make_shared<TableViewControllerDelegate>(
        std::static_pointer_cast<TableViewController>(selfController()));
}

void TableViewController::setDataSource(std::shared_ptr<TableViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
    // Before the view loads, the source is only stored; loadView attaches it. Once loaded, a null
    // source counts as empty.
    if (!tableView_) {
        return;
    }
    tableView_->setDataSource(dataSource_);
    tableView_->reloadData();
    if (!loadingView_) {
        showEmpty(!dataSource_ || dataSource_->isEmpty(*tableView_));
    }
}

void TableViewController::reload()
{
    if (tableView_) {
        tableView_->reloadData();
    }
}

// Overlays

void TableViewController::showLoading(bool show)
{
    if (!show) {
        setLoadingView(nullptr);
        return;
    }
    std::string text = dataSource_ ? dataSource_->titleForLoading(false) : localized("Loading...");
    setLoadingView(std::make_shared<ActivityLabel>(ActivityLabel::Style::WhiteBezel, std::move(text)));
}

void TableViewController::showEmpty(bool show)
{
    if (show) {
        std::string title = dataSource_ ? dataSource_->titleForEmpty() : std::string();
        std::string subtitle = dataSource_ ? dataSource_->subtitleForEmpty() : std::string();
        std::string image = dataSource_ ? dataSource_->imageForEmpty() : std::string();
        // An empty view is built only when the data source gives a title, subtitle or image.
        // Either way the data source is detached below.
        if (!title.empty() || !subtitle.empty() || !image.empty()) {
            setEmptyView(std::make_shared<ErrorView>(std::move(title), std::move(subtitle), std::move(image)));
        } else {
            setEmptyView(nullptr);
        }
        if (tableView_) {
            // Detaching and reloading leaves the table with no rows under the empty overlay.
            tableView_->setDataSource({});
            tableView_->reloadData();
        }
        return;
    }
    setEmptyView(nullptr);
    // The table reattaches only when it is not already using this source, so hiding an empty state
    // that never showed causes no reload.
    if (tableView_ && dataSource_ && tableView_->dataSource() != dataSource_) {
        tableView_->setDataSource(dataSource_);
        tableView_->reloadData();
    }
}

void TableViewController::showError(bool show)
{
    if (!show) {
        setErrorView(nullptr);
        return;
    }
    // Unlike the empty view, an error view is always built, with a localized title when there is
    // no data source.
    std::string title = dataSource_ ? dataSource_->titleForError() : localized("Error");
    std::string subtitle = dataSource_ ? dataSource_->subtitleForError() : std::string();
    std::string image = dataSource_ ? dataSource_->imageForError() : std::string();
    setErrorView(std::make_shared<ErrorView>(std::move(title), std::move(subtitle), std::move(image)));
}

void TableViewController::setLoadingView(std::shared_ptr<View> view)
{
    loadingView_ = std::move(view);
    updateOverlay();
}

void TableViewController::setEmptyView(std::shared_ptr<View> view)
{
    emptyView_ = std::move(view);
    updateOverlay();
}

void TableViewController::setErrorView(std::shared_ptr<View> view)
{
    errorView_ = std::move(view);
    updateOverlay();
}

std::shared_ptr<View> TableViewController::overlayView() const
{
    // Loading wins over error, and error over empty; a new error set during loading stays hidden
    // until loading ends.
    if (loadingView_) {
        return loadingView_;
    }
    if (errorView_) {
        return errorView_;
    }
    return emptyView_;
}

Rect TableViewController::rectForOverlayView()
{
    return tableView_ ? tableView_->frame() : Rect {};
}

Rect TableViewController::rectBelowTableHeader() const
{
    if (!tableView_) {
        return {};
    }
    // For example, a 416-high frame with a 60-high header gives a rect starting 60 lower and 356
    // high. A header taller than the frame gives height 0.
    Rect rect = tableView_->frame();
    if (const auto& header = tableView_->tableHeaderView()) {
        const double height = header->frame().height;
        rect.y += height;
        rect.height = std::max(0.0, rect.height - height);
    }
    return rect;
}

void TableViewController::updateOverlay()
{
    // Before the view loads nothing is shown; loadView calls this again at its end.
    if (!isViewLoaded()) {
        return;
    }
    auto wanted = overlayView();
    // When the wanted view is already shown, it is neither removed nor re-added, so its frame is
    // not reset.
    if (wanted == shownOverlay_) {
        return;
    }
    // An old overlay that was moved out of the root view is left where it is.
    if (shownOverlay_ && shownOverlay_->superview() == view()) {
        shownOverlay_->removeFromSuperview();
    }
    shownOverlay_ = wanted;
    if (shownOverlay_) {
        shownOverlay_->setFrame(rectForOverlayView());
        view()->addSubview(shownOverlay_);
    }
}

void TableViewController::layoutOverlayView()
{
    if (shownOverlay_) {
        shownOverlay_->setFrame(rectForOverlayView());
    }
}

// Taps

bool TableViewController::shouldOpenURL(const std::string&)
{
    return true;
}

void TableViewController::didSelectObject(const std::shared_ptr<Object>&, const IndexPath&)
{
}

// Editing

void TableViewController::setEditing(bool editing, bool animated)
{
    editing_ = editing;
    if (tableView_) {
        tableView_->setEditing(editing, animated);
    }
    updateEditButton();
}

std::shared_ptr<BarButtonItem> TableViewController::editButtonItem()
{
    if (!editButton_) {
        editButton_ = BarButtonItem::withTitle(localized("Edit"), BarButtonItem::Style::Bordered);
        // The action holds the controller weakly, so the button it owns does not keep it alive.
        std::weak_ptr<TableViewController> weak = std::static_pointer_cast<TableViewController>(selfController());
        editButton_->setAction([weak](BarButtonItem&) {
            if (auto screen = weak.lock()) {
                screen->setEditing(!screen->isEditing(), true);
            }
        });
        updateEditButton();
    }
    return editButton_;
}

void TableViewController::updateEditButton()
{
    if (!editButton_) {
        return;
    }
    editButton_->setTitle(editing_ ? localized("Done") : localized("Edit"));
    editButton_->setStyle(editing_ ? BarButtonItem::Style::Done : BarButtonItem::Style::Bordered);
}

// Keyboard

void TableViewController::keyboardWillShow(double height)
{
    // A negative height counts as 0, and the height is stored even when resizing is off. For
    // example, 460-high root bounds with a 216-high keyboard give a 244-high table, and the
    // overlay follows it.
    keyboardHeight_ = std::max(height, 0.0);
    if (autoresizesForKeyboard_ && tableView_) {
        Rect frame = view()->bounds();
        frame.height = std::max(frame.height - keyboardHeight_, 0.0);
        tableView_->setFrame(frame);
        layoutOverlayView();
    }
}

void TableViewController::keyboardWillHide()
{
    keyboardHeight_ = 0;
    if (autoresizesForKeyboard_ && tableView_) {
        tableView_->setFrame(view()->bounds());
        layoutOverlayView();
    }
}

// Lifecycle

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!tableView_) {
        return;
    }
    // A data source that was set but never loaded is loaded here, on appearance.
    if (!tableView_->hasLoadedData()) {
        tableView_->reloadData();
    }
    // Coming back to the screen clears the row left selected, animated like the appearance.
    if (auto selected = tableView_->indexPathForSelectedRow()) {
        tableView_->deselectRowAtIndexPath(*selected, animated);
    }
}

namespace {
    // The registered callback clears the process-wide factory, so later tables are plain
    // TableViews; SharedInstances decides when it runs.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { TableViewController::setTableViewFactory(nullptr); });
}

}
