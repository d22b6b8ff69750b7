/*
 * Shows wheels of rows whose counts and titles are asked of a weakly held data source and delegate
 * on every call. The view keeps one selected row per component in `selected_`, which may be
 * shorter than the component count: a missing entry reads as row 0, and each read clamps to the
 * current rows, so a selection stays in range when the data changes.
 */
#include "kit/ui/PickerView.h"

#include <algorithm>

namespace kit {

PickerView::PickerView(Rect frame)
    : View(frame)
{
}

int PickerView::numberOfComponents() const
{
    auto ds = dataSource_.lock();
    // A negative count reads as zero; the cast is there because the data source takes a non-const
    // picker.
    return ds ? std::max(0, ds->numberOfComponentsInPickerView(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRowsInComponent(int component) const
{
    auto ds = dataSource_.lock();
    if (!ds || component < 0 || component >= numberOfComponents()) return 0;
    return std::max(0, ds->pickerViewNumberOfRowsInComponent(const_cast<PickerView&>(*this), component));
}

std::string PickerView::titleForRow(int row, int component) const
{
    auto d = delegate_.lock();
    if (!d || row < 0 || row >= numberOfRowsInComponent(component)) return {};
    return d->pickerViewTitleForRow(const_cast<PickerView&>(*this), row, component);
}

int PickerView::selectedRowInComponent(int component) const
{
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0) return -1;
    const auto c = static_cast<std::size_t>(component);
    // A stored row 7 in a component of 3 rows reads as 2.
    int row = c < selected_.size() ? selected_[c] : 0;
    return std::clamp(row, 0, rows - 1);
}

void PickerView::selectRow(int row, int component, bool)
{
    // A redraw is asked for even when the row is ignored.
    setNeedsDisplay();
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    const auto c = static_cast<std::size_t>(component);
    // Components between the last stored one and this grow in with row 0.
    if (selected_.size() <= c) selected_.resize(c + 1, 0);
    selected_[c] = row;
}

void PickerView::reloadAllComponents()
{
    setNeedsDisplay();
    const int n = numberOfComponents();
    selected_.resize(static_cast<std::size_t>(n), 0);
    // A component with no rows reads -1 and is stored as 0.
    for (int c = 0; c < n; ++c) selected_[static_cast<std::size_t>(c)] = std::max(0, selectedRowInComponent(c));
}

bool PickerView::spinTo(int row, int component)
{
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    selectRow(row, component);
    // Only a spin tells the delegate; selectRow never does.
    if (auto d = delegate_.lock()) d->pickerViewDidSelectRow(*this, row, component);
    return true;
}

std::string PickerView::describeDetails() const
{
    std::string s;
    for (int c = 0; c < numberOfComponents(); ++c) {
        if (!s.empty()) s += " ";
        // A component without rows gets a title of row -1, which is empty, so it shows as "[]".
        s += "[" + titleForRow(selectedRowInComponent(c), c) + "]";
    }
    return s;
}

}
