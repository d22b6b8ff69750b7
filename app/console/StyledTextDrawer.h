#pragma once

#include <memory>
#include <string>

namespace kit {
class StyledNode;
class StyledText;
class StyledTextLabel;
class TableView;
}

namespace console {

// The drawer of styled-text labels (post bodies, likes, messages): their
// text as StyledTextLines draws it, inside the label's inset, each link,
// button and picture that opens something numbered. Following a number
// taps the node in its row as a finger would, so the table opens it and
// the screen's row handler sees launchingURL.
class StyledTextDrawer {
public:
    static void install();

    // Taps `node` of `text` where `label` draws it; `list` is the frame's
    // list, for a label in a cell the list has not made. Answers why it could
    // not, or nothing.
    static std::string tap(const std::shared_ptr<kit::StyledTextLabel>& label, const std::shared_ptr<kit::StyledText>& text,
        const kit::StyledNode& node, const std::shared_ptr<kit::TableView>& list);
};

}
