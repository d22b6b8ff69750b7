#pragma once

#include "support/ScreenTest.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cqtest {

// One thing a user can do on a screen, found by its role and place (never
// by its title): a bar or toolbar button, a button, a row or a button in it,
// a swipe, a pull, the return key of a form, a switch, a segment, a strip's
// tab, a launcher tile, or a button of the alert or menu on top.
struct SweepStep {
    enum class Kind {
        LeftBar,
        RightBar,
        Toolbar,
        Button,
        Row,
        RowButton,
        Swipe,
        Pull,
        Return,
        Search,
        Toggle,
        Segment,
        Tab,
        Tile,
        AlertButton,
        SheetButton,
    };
    Kind kind = Kind::Button;
    // Its place among the controls of its kind, or its button's.
    int index = 0;
    int section = -1;
    int row = -1;
    // The class of what it presses, for the report only.
    std::string what;

    std::string describe() const;
    bool samePlace(const SweepStep& other) const;
};
using SweepPath = std::vector<SweepStep>;

// The sweep over a screen: each of its controls is pressed twice with the
// transport holding every reply, and the replies are released newest first
// (a row swiped away is swiped again once its command is answered and
// before the list without it is). It checks that no command goes twice for
// its target, that a list's older reply never changes what the screen shows
// once a newer one was asked for, that no error shows when every reply
// succeeded, and that a refusal ("success" false, an unreadable reply, a
// dropped connection) of a command or of the screen's own loading leaves a
// way forward: a control that sends it again or signs in, or the screen
// that opened it when it left. A command the peer did without its answer
// coming back is never said to have failed nor sent again by itself; one
// whose screen is left and opened again while it is on its way, and pressed
// there again, goes once.
//
// Controls that open a menu or question are followed into it; those that
// open a screen no route makes (a composer, a form) are followed onto it.
// Each press meets the screen as it was opened: the world is kept while
// presses only read, and after a command the peer is put back and the
// screen opened again. The test supplies how a fresh world opens the
// screen, how to open it again, and which requests only read.
class ScreenSweep : public ScreenTest {
protected:
    struct Rules {
        // Builds a fresh world (freshWorld()) and opens the screen; false
        // when nothing opened.
        std::function<bool()> open;
        // Opens the screen again over what opened it, in the same world;
        // empty, or false, where only a fresh world opens it.
        std::function<bool()> reopen;
        // A request that only reads (a list, a form's data, a check).
        std::function<bool(const FakeRequest&)> isRead;
        // A read whose failure says nothing and needs no way forward (the
        // check-in, a badge count).
        std::function<bool(const FakeRequest&)> quietRead;
        // The answer that refuses a command of a kind, for the transport.
        std::function<void(const std::string& cmd, std::optional<FakeReply> refusal)> refuse;
        // Puts the peer back as it was before the sweep: a command that went
        // through changed it (a thread closed, a message gone).
        std::function<void()> resetPeer;
        // Lets the peer do a command of a kind and answers it with the
        // failure instead (no answer in time, the connection dropped after
        // the request was read); nullopt answers it again.
        std::function<void(const std::string& cmd, std::optional<FakeReply> failure)> unanswered;
    };
    struct Report {
        int scenarios = 0;
        int controls = 0;
        std::set<std::string> commands;
        std::set<std::string> screens;
    };

    // A fresh world: a new home, process state and fake transport.
    void freshWorld();
    // Sweeps the screen that `rules.open` opens.
    Report sweep(const Rules& rules);

    // The controls of what is on top: an alert's or menu's buttons, else the
    // visible screen's.
    std::vector<SweepStep> controls();
    bool apply(const SweepStep& step);
    // Types into every empty text input shown, as a user filling a form.
    void fillInputs();
    // The visible screen, its rows and what is on top, for comparing.
    std::string snapshot();

private:
    struct Scenario {
        SweepPath toScreen;
        SweepPath press;
    };
    // A fresh world with the screen reached.
    bool reach(const Rules& rules, const SweepPath& toScreen);
    // The screen reached, in the world that shows it still as it was
    // reached (the same user signed in), else in a fresh one.
    bool at(const Rules& rules, const SweepPath& toScreen);
    bool restore();
    bool reopen(const Rules& rules, const SweepPath& toScreen);
    // The steps from the screen opened to the screen under test.
    bool follow(const SweepPath& toScreen);
    void closePrompts();
    void pressAgain(const SweepPath& press);
    void explore(const Rules& rules, const SweepPath& toScreen, Report& report, std::set<std::string>& seenScreens);
    void runPress(const Rules& rules, const Scenario& scenario, Report& report, std::set<std::string>& seenScreens);
    void checkPressedTwice(const Rules& rules, const Scenario& scenario, std::size_t firstRequest, Report& report);
    void releaseNewestFirst(const Rules& rules, const Scenario& scenario, std::size_t firstRequest);
    void checkRefusals(const Rules& rules, const Scenario& scenario, const std::string& cmd);
    void checkUnanswered(const Rules& rules, const Scenario& scenario, const std::string& cmd);
    void checkLeftWhileOut(const Rules& rules, const Scenario& scenario, const std::string& cmd);
    // Lets the reads held go, as the screen opened again asks for them,
    // keeping the commands held.
    void releaseHeldReads(const Rules& rules);
    // How often the command of a kind went for one target since `mark`, at most.
    std::size_t mostSent(const std::string& cmd, std::size_t mark);
    bool wayForward(const Rules& rules, const Scenario& scenario, const std::string& cmd);
    std::string describe(const Scenario& scenario) const;
    std::string screenKey();

    struct Place {
        SweepPath toScreen;
        std::weak_ptr<kit::ViewController> screen;
        bool signedIn = false;
    };
    Place place_;
    // The screen as the last fresh world or reopening opened it.
    struct {
        std::weak_ptr<kit::ViewController> screen;
        bool signedIn = false;
    } opened_;
    // The last press sent a command: the peer and the screen changed.
    bool dirty_ = false;
    int filled_ = 0;
    std::set<std::string> refusedCommands_;
    std::vector<std::string> openingReads_;

protected:
    // Where the requests of the screen's own opening start: the opener sets
    // it before it opens the screen.
    std::size_t openedAt_ = 0;
};

}
