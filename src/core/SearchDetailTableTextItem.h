#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TableTextItem.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

// A form row that holds one choice out of a fixed list. Its text is the
// current choice; tapping it opens the option picker with validSelections()
// as the query, and the picker writes the checked choice back through
// setSelection(). The row also keeps the choice's position in the list, so
// that a form can tell two equal texts apart and never has to match a
// shown (localised) text to know what was chosen.
class SearchDetailTableTextItem : public kit::TableTextItem {
public:
    static std::shared_ptr<SearchDetailTableTextItem> itemWithText(std::string text, std::string url,
        std::vector<std::string> validSelections, std::string title);

    // The picker's query: "validSelections", "defaultSelection",
    // "selectedIndex", "title" and "field" (this row). The row is added on every read rather than kept in
    // its own dictionary, which would make the row own itself.
    kit::Value validSelections() const;
    // The choice the picker writes back: the row's text and the query's
    // "defaultSelection", so that the next opening checks it.
    void setDefaultSelection(std::string choice);
    // The choice at `index` of the list, as the picker writes it back.
    void setSelection(int index, std::string choice);
    // Where the current choice stands in the list: set by the picker, else
    // the first choice equal to the text the row was made with; -1 when the
    // text is none of the choices.
    int selectedIndex() const;
    const kit::Value& choices() const { return selections_["validSelections"]; }

    std::string typeName() const override { return "SearchDetailTableTextItem"; }

private:
    kit::Value selections_;
};

}
