#pragma once

#include "styledtext/LKStyledText.h"
#include "core/LKTableView.h"

#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableCellClass.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace cqtest {

// A list of one post body shown in a styled-text label, for the tests of
// link and picture taps.

// A row that shows a post body, and its cell.
struct BodyItem : kit::TableItem {
    std::shared_ptr<cq::LKStyledText> body;
    std::string displayText() const override { return body->description(); }
};

class BodyCell : public kit::TableViewCell {
public:
    static double rowHeightForObject(const kit::TableView&, const kit::Object&) { return 200; }
    void setObject(const std::shared_ptr<kit::Object>& object) override
    {
        kit::TableViewCell::setObject(object);
        if (!label_) {
            label_ = std::make_shared<kit::StyledTextLabel>(kit::Rect { 5, 20, 300, 150 });
            label_->setContentInset(kit::EdgeInsets::all(5));
            contentView()->addSubview(label_);
        }
        auto item = std::dynamic_pointer_cast<BodyItem>(object);
        label_->setText(item ? item->body : nullptr);
        label_->sizeToFit();
    }

private:
    std::shared_ptr<kit::StyledTextLabel> label_;
};

struct BodySource : kit::TableListDataSource {
    using kit::TableListDataSource::TableListDataSource;
    const kit::TableCellClass& cellClassForObject(const kit::TableView&, const kit::Object&) const override
    {
        return kit::TableCellClass::of<BodyCell>();
    }
};

// Like the thread screen: a tapped row does its thing unless the table is
// opening what the tap hit, and the flag is cleared either way.
class PostsController : public kit::TableViewController {
public:
    explicit PostsController(std::shared_ptr<cq::LKStyledText> body)
    {
        setVariableHeightRows(true);
        auto item = std::make_shared<BodyItem>();
        item->body = std::move(body);
        setDataSource(std::make_shared<BodySource>(std::vector<std::shared_ptr<kit::Object>> { item }));
    }
    void didSelectObject(const std::shared_ptr<kit::Object>&, const kit::IndexPath&) override
    {
        auto table = std::dynamic_pointer_cast<cq::LKTableView>(tableView());
        rowActions.push_back(table && table->launchingURL() ? "skipped" : "row");
        if (table) table->setLaunchingURL(false);
    }
    std::vector<std::string> rowActions;
};

// Whatever a link opened, with the address it was opened with.
class PageController : public kit::ViewController {
public:
    explicit PageController(std::string url)
        : url(std::move(url))
    {
    }
    std::string url;
};

}
