#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

#include <memory>
#include <string>

namespace kit {

class TableView;

enum class TableViewCellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray };

// One row's view. A cell is bound to its row's object with setObject() and
// is reused for other rows of the same cell class: the table calls
// prepareForReuse() first, which clears everything the base class shows.
// A subclass clears its own views there or sets every one of them in
// setObject(), so that a reused cell shows nothing of its previous object.
class TableViewCell : public View {
public:
    // The toolkit's padding around a row's content.
    static constexpr double kHPadding = 10;
    static constexpr double kVPadding = 10;
    static constexpr double kDefaultRowHeight = 44;
    // Room the accessory takes at the right of the content.
    static constexpr double kAccessoryWidth = 30;
    // Room the delete control takes at the left while editing.
    static constexpr double kEditingInset = 32;

    TableViewCell();

    // The row height the cell class gives an object, asked with variable row
    // heights on. Subclasses declare their own.
    static double rowHeightForObject(const TableView& table, const Object& object);

    // The cell class's name, given by the table that made the cell; empty
    // for a class whose cells are not reused.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    const std::shared_ptr<Object>& object() const { return object_; }
    virtual void setObject(const std::shared_ptr<Object>& object);
    virtual void prepareForReuse();

    // Made on first use. Subviews of a cell go into its content view.
    std::shared_ptr<View> contentView();
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    bool hasTextLabel() const { return textLabel_ != nullptr; }
    bool hasDetailTextLabel() const { return detailTextLabel_ != nullptr; }
    // The row's picture (a web address or "bundle://" name); empty for none.
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }

    TableViewCellAccessory accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessory type)
    {
        if (type == accessoryType_) return;
        accessoryType_ = type;
        Display::setNeeded();
    }
    TableViewCellAccessory editingAccessoryType() const { return editingAccessoryType_; }
    void setEditingAccessoryType(TableViewCellAccessory type)
    {
        if (type == editingAccessoryType_) return;
        editingAccessoryType_ = type;
        Display::setNeeded();
    }
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view)
    {
        accessoryView_ = std::move(view);
        Display::setNeeded();
    }
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view) { backgroundView_ = std::move(view); }
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view) { selectedBackgroundView_ = std::move(view); }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool on) { showsReorderControl_ = on; }

    void layoutSubviews() override;
    std::string typeName() const override { return "TableViewCell"; }

protected:
    // A row that opens a URL shows the disclosure indicator and lights up
    // when tapped; any other row does neither.
    void showLink(bool linked);
    // The content view's bounds inside the toolkit's padding. Given the size
    // of the row's picture, a row that shows one leaves that column (and its
    // padding) to the picture at the left.
    Rect paddedContentBounds(double imageSize = 0);

    std::string describeDetails() const override;

private:
    friend class TableView;

    std::string reuseIdentifier_;
    std::shared_ptr<Object> object_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::string imageURL_;
    TableViewCellAccessory accessoryType_ = TableViewCellAccessory::None;
    TableViewCellAccessory editingAccessoryType_ = TableViewCellAccessory::None;
    std::shared_ptr<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool showsReorderControl_ = false;
};

std::string describeAccessory(TableViewCellAccessory accessory);

}
