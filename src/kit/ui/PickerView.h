#pragma once

#include "kit/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string pickerViewTitleForRow(PickerView&, int row, int component) = 0;
    virtual void pickerViewDidSelectRow(PickerView&, int row, int component) { (void)row, (void)component; }
};

// A spinning wheel of rows, one wheel per component.
class PickerView : public View {
public:
    explicit PickerView(Rect frame = { 0, 0, 320, 216 });

    std::weak_ptr<PickerViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<PickerViewDataSource> d) { dataSource_ = std::move(d); }
    std::weak_ptr<PickerViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d) { delegate_ = std::move(d); }
    bool showsSelectionIndicator() const { return showsIndicator_; }
    void setShowsSelectionIndicator(bool on) { showsIndicator_ = on; }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;

    // -1 for a component out of range or without rows.
    int selectedRowInComponent(int component) const;
    // Code's choice: no delegate call. Rows out of range are ignored.
    void selectRow(int row, int component, bool animated = false);
    // Asks the data source again; selections past the new rows go to the last row.
    void reloadAllComponents();

    // The user spins a wheel to `row`: selects and tells the delegate.
    bool spinTo(int row, int component);

    std::string typeName() const override { return "PickerView"; }

protected:
    std::string describeDetails() const override;

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    mutable std::vector<int> selected_;
    bool showsIndicator_ = false;
};

}
