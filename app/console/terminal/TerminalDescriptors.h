#pragma once

#include <cstdio>

namespace console {

// While the full screen runs, the terminal is the screen's alone. Libraries
// write to standard error on their own (a picture decoder's warning through
// GLib's log), and so do the programs started in the background: those
// writes would land in the middle of the screen. So the screen writes to a
// descriptor of the terminal of its own, and standard output and error go
// to the log file until the screen ends; then they are the terminal's
// again, and what is said at exit reaches the user. A program handed the
// terminal gets it on its own descriptors (TerminalHandOff).
class TerminalDescriptors {
public:
    TerminalDescriptors() = default;
    // Gives standard output and error back.
    ~TerminalDescriptors();
    TerminalDescriptors(const TerminalDescriptors&) = delete;
    TerminalDescriptors& operator=(const TerminalDescriptors&) = delete;

    // The screen's own copy of standard output (the terminal); null when
    // the system refused one.
    std::FILE* screen();
    bool hasScreen() const { return screen_ != nullptr; }
    // Sends standard output and error to `log` (a descriptor open for
    // writing, or -1 for /dev/null); false when they could not be moved.
    bool divert(int log);
    // Standard output and error back to where they were.
    void restore();
    bool diverted() const { return savedOutput_ >= 0; }

private:
    std::FILE* screen_ = nullptr;
    int savedOutput_ = -1;
    int savedError_ = -1;
};

}
