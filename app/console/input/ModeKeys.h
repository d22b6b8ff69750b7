#pragma once

#include "console/input/KeySession.h"
#include "console/input/KeyTable.h"

#include <optional>
#include <string>
#include <vector>

namespace console {

// The keys of one group of the key table, carried out: each mode of the
// keyboard looks its keys up in a few groups (KeyTable::groupsOf), and
// one of these runs each group's commands.
class ModeKeys {
public:
    explicit ModeKeys(KeySession& session)
        : session_(session)
    {
    }
    virtual ~ModeKeys() = default;
    ModeKeys(const ModeKeys&) = delete;
    ModeKeys& operator=(const ModeKeys&) = delete;

    // Carries out `command`, saying its result in the status line. Answers
    // false for a key that is not this place's after all (a key that does
    // not answer the question in the status line).
    virtual bool run(KeyCommand command, const KeyEvent& event) = 0;
    // What the key line says of a key, and how soon (lower first).
    struct Label {
        std::string text;
        int rank = 50;
    };
    using Labels = std::vector<Label>;
    // What the key line says of `row` now: nothing where the screen in
    // front does not offer it.
    virtual Labels labels(const KeyTable::Row& row) const = 0;

protected:
    KeySession& session_;
};

}
