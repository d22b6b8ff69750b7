/*
 * Scrolls the help screen like a pager and names its keys for the key line. run counts the lines
 * the help would draw at the options' width, and keeps the session's top line between 0 and that
 * count less the height. scrollKeys joins the labels of three scroll rows for both the key line
 * and the help's own heading.
 */
#include "console/input/HelpKeys.h"

#include "console/input/KeyHandler.h"

#include <algorithm>

namespace console {

bool HelpKeys::run(KeyCommand command, const KeyEvent&)
{
    const auto& options = session_.options();
    const int height = std::max(1, options.height);
    const int total = static_cast<int>(KeyHandler::helpLines(options.note, options.logPath, options.width).size());
    // With 50 lines and a height of 20, the top stays within 0 to 30. With fewer lines than the
    // height, it stays at 0.
    auto scrollTo = [&](int top) { session_.setHelpTop(std::clamp(top, 0, std::max(0, total - height))); };
    const int top = session_.helpTop();
    switch (command) {
    case KeyCommand::HelpDown:
        scrollTo(top + 1);
        return true;
    case KeyCommand::HelpUp:
        scrollTo(top - 1);
        return true;
    case KeyCommand::HelpPageDown:
        // A page moves one line less than the height, so the last line seen stays on the screen.
        scrollTo(top + height - 1);
        return true;
    case KeyCommand::HelpPageUp:
        scrollTo(top - height + 1);
        return true;
    case KeyCommand::HelpTop:
        scrollTo(0);
        return true;
    case KeyCommand::HelpBottom:
        scrollTo(total);
        return true;
    case KeyCommand::CloseHelp:
        session_.closeHelp();
        return true;
    case KeyCommand::HelpQuit:
        session_.closeHelp();
        session_.requestQuit();
        return true;
    default:
        return true;
    }
}

std::string HelpKeys::scrollKeys(const char* between)
{
    std::string out;
    for (const auto command : { KeyCommand::HelpDown, KeyCommand::HelpPageDown, KeyCommand::HelpTop })
        out += (out.empty() ? "" : between) + KeyTable::labelOf(*KeyTable::rowOf(command));
    return out;
}

ModeKeys::Labels HelpKeys::labels(const KeyTable::Row& row) const
{
    if (row.command == KeyCommand::HelpDown)
        return { { scrollKeys(" ") + " scroll", 0 } };
    if (row.command == KeyCommand::CloseHelp)
        return { { KeyTable::labelOf(row), row.rank } };
    return {};
}

}
