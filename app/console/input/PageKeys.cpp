/*
 * Offers and runs the browser key on a page: the label appears only while the screen shows a web
 * page, and run hands the page to the browser.
 */
#include "console/input/PageKeys.h"

#include "console/input/ConsoleActions.h"

namespace console {

bool PageKeys::run(KeyCommand command, const KeyEvent&)
{
    if (command == KeyCommand::Browser)
        session_.say(session_.actions().screen().openPageInBrowser());
    // Every other command is still reported as handled.
    return true;
}

ModeKeys::Labels PageKeys::labels(const KeyTable::Row& row) const
{
    if (row.command == KeyCommand::Browser && session_.actions().screen().showsWebPage())
        return { { KeyTable::labelOf(row), row.rank } };
    return {};
}

}
