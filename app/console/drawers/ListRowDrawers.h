#pragma once

namespace console {

// The drawers of list rows made of several texts, by the one rule of list
// rows in the terminal: every line starts at the row's left edge and
// nothing is centred; the title comes first (bold while unread), wrapped;
// then, faint, who posted it and when (a thread's vote count with them) or
// a news article's date; then the preview, wrapped, at most two lines. A
// thread's reply count stands against the right edge of its first line.
// Only a line that cannot wrap is shortened, with "…". The same lines at
// any width. A thread's title row with its vote badge: the badge, then the
// title.
class ListRowDrawers {
public:
    static void install();
};

}
