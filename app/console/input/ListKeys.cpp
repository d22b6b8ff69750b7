#include "console/input/ListKeys.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

namespace console {

bool ListKeys::run(KeyCommand command, const KeyEvent& event)
{
    auto& lists = session_.actions().lists();
    switch (command) {
    case KeyCommand::Open:
        session_.noteOpened();
        session_.say(lists.openRow());
        return true;
    case KeyCommand::Delete:
        // The second d deletes: like a send, it counts only on its own.
        if (lists.isDeletePending() && !event.alone) {
            lists.forgetPending();
            session_.say("d came amid other keys: nothing was deleted (d on its own deletes)");
            return true;
        }
        session_.say(lists.deleteRow());
        return true;
    case KeyCommand::ViewPost:
        session_.say(lists.tapPostBody());
        return true;
    case KeyCommand::Refresh:
        session_.say(lists.refresh());
        return true;
    default:
        return true;
    }
}

ModeKeys::Labels ListKeys::labels(const KeyTable::Row& row) const
{
    const auto& frame = session_.presenter().frame();
    switch (row.command) {
    case KeyCommand::Open:
        // With a field marked, Enter is the field's (it presses, flips or
        // types): the key line names it once, for what it does there.
        if (session_.actions().fields().marked())
            return {};
        return frame.rowCount() > 0 ? Labels { { KeyTable::labelOf(row), row.rank } } : Labels {};
    case KeyCommand::Refresh:
        // A list that did not come wants asking again first.
        if (frame.table.expired() && frame.retry.expired())
            return {};
        return { { KeyTable::labelOf(row), frame.rowCount() == 0 ? 5 : row.rank } };
    default:
        return {};
    }
}

}
