#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TableTextItem.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

// One row of the forum directory: a category, which opens a list of its own,
// or a forum, which carries the forum's record for the tap that opens it.
class CategoryTableItem : public kit::TableTextItem {
public:
    CategoryTableItem() = default;

    // `query` is absent for a category row.
    static std::shared_ptr<CategoryTableItem> itemWithName(std::string name, std::string desc,
        std::optional<std::string> iconURL, std::string URL, kit::Value query);

    const std::string& catName() const { return catName_; }
    const std::string& catDesc() const { return catDesc_; }
    const std::optional<std::string>& catIconURL() const { return catIconURL_; }
    // "forumID", "forumURL", "forumName", "parentURL" and "favs" of a forum row.
    const kit::Value& query() const { return query_; }
    bool isForum() const { return query_.isObject(); }

    std::string displayText() const override { return catName_; }
    std::string typeName() const override { return "CategoryTableItem"; }

private:
    std::string catName_;
    std::string catDesc_;
    std::optional<std::string> catIconURL_;
    kit::Value query_;
};

}
