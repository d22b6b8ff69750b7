#pragma once

#include "console/text/TextLine.h"

#include <string>
#include <vector>

namespace console {

// What the status line says: the result of the last key, and what came on
// its own since (a warning, the sample forum's account at start), each
// wrapped to the width so that none is cut off or hidden by the next. The
// next key's result replaces them all.
class StatusLine {
public:
    // A key's result; empty clears the line.
    void set(std::string message);
    // News beside what is there, until the next key.
    void add(std::string message);
    const std::vector<std::string>& messages() const { return messages_; }

    // The lines for `columns`, at most `maxRows`: the newest messages whole
    // where they fit, the oldest shortened first.
    std::vector<TextLine> lines(int columns, int maxRows) const;
    // Rows the status takes at most on a screen of `rows`.
    static int maxRows(int rows);

private:
    std::vector<std::string> messages_;
};

}
