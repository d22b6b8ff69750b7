#include "core/SearchDetailTableTextItem.h"

namespace cq {

std::shared_ptr<SearchDetailTableTextItem> SearchDetailTableTextItem::itemWithText(std::string text, std::string url,
    std::vector<std::string> validSelections, std::string title)
{
    auto item = std::make_shared<SearchDetailTableTextItem>();
    kit::Value choices = kit::Value::array();
    for (auto& choice : validSelections)
        choices.push(std::move(choice));
    item->selections_.set("validSelections", std::move(choices));
    item->selections_.set("defaultSelection", text);
    item->selections_.set("title", std::move(title));
    item->setText(std::move(text));
    item->setAccessoryURL(url);
    item->setURL(std::move(url));
    return item;
}

kit::Value SearchDetailTableTextItem::validSelections() const
{
    kit::Value query = selections_;
    query.set("field", std::const_pointer_cast<kit::Object>(shared_from_this()));
    return query;
}

void SearchDetailTableTextItem::setDefaultSelection(std::string choice)
{
    selections_.set("defaultSelection", choice);
    setText(std::move(choice));
}

}
