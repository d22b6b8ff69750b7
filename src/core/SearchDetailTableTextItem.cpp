/*
 * Keeps a form row's choice list and current choice in one Value dictionary, selections_.
 * itemWithText fills it, validSelections() copies it into the picker's query, and
 * setDefaultSelection and setSelection update it together with the row's text. selectedIndex()
 * reads the stored position back, checked against the length of the list.
 */
#include "core/SearchDetailTableTextItem.h"

namespace cq {

std::shared_ptr<SearchDetailTableTextItem> SearchDetailTableTextItem::itemWithText(std::string text, std::string url,
    std::vector<std::string> validSelections, std::string title)
{
    auto item = std::make_shared<SearchDetailTableTextItem>();
    int index = -1;
    kit::Value choices = kit::Value::array();
    for (auto& choice : validSelections) {
        // The index < 0 test keeps the first match: for the choices {"A","B","A"} and the text
        // "A", the index is 0. A text that is none of the choices leaves -1.
        if (index < 0 && choice == text)
            index = static_cast<int>(choices.size());
        choices.push(std::move(choice));
    }
    item->selections_.set("validSelections", std::move(choices));
    item->selections_.set("defaultSelection", text);
    item->selections_.set("selectedIndex", index);
    item->selections_.set("title", std::move(title));
    item->setText(std::move(text));
    // The URL is copied for the accessory before it is moved into the row, so both get the same
    // address.
    item->setAccessoryURL(url);
    item->setURL(std::move(url));
    return item;
}

kit::Value SearchDetailTableTextItem::validSelections() const
{
    kit::Value query = selections_;
    // shared_from_this() is const here, so it is cast to a plain Object pointer for the query.
    // This needs the row to be owned by a shared_ptr, as itemWithText makes it.
    query.set("field", std::const_pointer_cast<kit::Object>(shared_from_this()));
    return query;
}

void SearchDetailTableTextItem::setDefaultSelection(std::string choice)
{
    int index = -1;
    const auto& list = choices().items();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The first equal choice wins, so with duplicate texts the lowest index is stored; a
        // choice not in the list stores -1 next to its text.
        if (list[i].stringValue() == choice) {
            index = static_cast<int>(i);
            break;
        }
    }
    setSelection(index, std::move(choice));
}

void SearchDetailTableTextItem::setSelection(int index, std::string choice)
{
    selections_.set("selectedIndex", index);
    selections_.set("defaultSelection", choice);
    setText(std::move(choice));
}

int SearchDetailTableTextItem::selectedIndex() const
{
    const int index = selections_["selectedIndex"].intValue();
    // A stored index that does not fit the list counts as none; for example, 5 with three choices
    // gives -1.
    return index >= 0 && index < static_cast<int>(choices().size()) ? index : -1;
}

}
