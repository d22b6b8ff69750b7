#pragma once

#include "core/CQFormDataRequest.h"
#include "core/CommandsInFlight.h"
#include "core/LoadFailedNotice.h"
#include "kit/base/Value.h"
#include "kit/net/HttpError.h"
#include "kit/net/RequestQueue.h"
#include "kit/ui/AlertView.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {
class ViewController;
}

namespace cq {

// What every screen does with its requests, in one place: it keeps the
// screen's running requests, reads each reply and checks its envelope,
// repeats an exchange once after a connection failure, and shows the
// "Parse Error", "Error" and "Connection error: %@" alerts. The screen
// supplies only what differs: its handlers, by request tag.
//
// It also keeps the two rules of requests in flight. A command (a like, a
// delete, a sign-in to the push account) goes only while no command for the
// same target is out anywhere in the program (`sendCommand`, through
// CommandsInFlight); a press it refuses says so on the status line. A list
// wants only the reply of its newest request: sending a request for a list
// drops those on their way (`sendList`).
//
// A screen holds one as a member. Destroying it clears the delegate of every
// running request and cancels it, the repeat after a connection failure
// included, so no reply ever reaches a released screen. A command on its
// way is not cancelled (but a sign-in the user left): the forum may have it
// already, so it runs to its end without the screen and keeps its claim
// meanwhile (a screen opened again cannot send it twice, nor take a toggle
// back); a refusal is said on the status line, and the screens that show
// its list load it again when it ends.
//
// A command waits for its reply in one long attempt: its request is never
// sent twice by itself. When no reply comes after the forum had it (no
// answer in time, or the connection dropped), the forum may have done it:
// the handler says so, loads again the list that shows the command
// (`reloadList`) and keeps the command out until that list has come, so
// the control that sends it (and the composer's text) comes back only once
// the screen shows what the forum did.
class ReplyHandler {
public:
    using ReplyCall = std::function<void(CQFormDataRequest& request, const kit::Value& reply)>;
    using RequestCall = std::function<void(CQFormDataRequest& request)>;
    using ErrorCall = std::function<void(CQFormDataRequest& request, const kit::HttpError& error)>;

    struct Handling {
        // A reply with "success" true; dispatch on request.mode().
        ReplyCall success;
        // Hides the screen's loading view or progress overlay.
        std::function<void()> hideLoading;

        // The forum, thread, single-post and registration screens store "ads".
        bool storesAds = false;
        // The screens that show a forum's content post "setCounts".
        bool postsCounts = false;

        // Failure replies the screen handles itself, tested in this order;
        // an unset one falls through to the "Error" alert with "message".
        // First any reply the screen answers in place of the alert (a
        // refused sign-out still signs out here): true when it did.
        std::function<bool(CQFormDataRequest& request, const kit::Value& reply)> ownsFailure;
        ReplyCall passwordRequired;       // "code" 54
        ReplyCall messagesUnavailable;    // "code" 55
        ReplyCall requiresAuthentication; // "requires_authentication" true

        // A reply that does not read, said in the screen's own words in
        // place of the "Parse Error" report: true when it did.
        std::function<bool(CQFormDataRequest& request)> ownsUnreadable;

        // A request the user did not ask for (a check-in, a badge report)
        // shows no alert when it fails: the failure is logged under this
        // name instead. With `showsRefusals`, the forum's refusals and
        // unreadable replies still show; only failures to get a reply
        // (no connection, no answer, a server error) are logged.
        std::string logsFailuresAs;
        bool showsRefusals = false;

        // Further steps after an alert was shown (the forum shell forgets
        // its credentials; a composer gives Send back).
        ReplyCall afterErrorAlert;
        RequestCall afterParseErrorAlert;
        ErrorCall afterConnectionErrorAlert;

        // Hears the dismissal of those alerts (a screen that leaves on failure).
        std::weak_ptr<kit::AlertViewDelegate> alertDelegate;

        // Loads the named list again, to show what a command did: after a
        // command of this screen whose outcome is unknown, and when a
        // command that shows in the list ended on another screen or on one
        // that went. `command` is the command's name ("post" lands on the
        // last page).
        std::function<void(const std::string& list, const std::string& command)> reloadList;
        // A command whose outcome was unknown is over: its list has come
        // (or the screen has no list that shows it). A composer gives Send
        // back here, its text kept. Unset: afterConnectionErrorAlert, which
        // gives the screen's controls back after a failure.
        RequestCall afterUnknownOutcome;
        // The screen that shows the lists. Until one of them has come, a
        // list whose request failed leaves the screen with nothing: it then
        // says so and offers to load again (LoadFailedNotice), by the
        // screen's own reload when it reloads on a pull, else by sending
        // the failed request again.
        std::function<kit::ViewController*()> screen;
    };

    explicit ReplyHandler(Handling handling);
    ~ReplyHandler();
    ReplyHandler(const ReplyHandler&) = delete;
    ReplyHandler& operator=(const ReplyHandler&) = delete;

    // For settings that need the finished screen (its weak self as alert delegate).
    Handling& handling() { return handling_; }

    // Sends the request asynchronously with this handler as its delegate and
    // keeps it until its reply has been handled.
    std::shared_ptr<CQFormDataRequest> send(std::shared_ptr<CQFormDataRequest> request);
    // Starts its requests through the queue from now on, so that they run
    // at most as many at a time as the queue allows; the repeat after a
    // connection failure joins it too. The owner cancels the queue's
    // operations before the handler's requests: a request cancelled while it
    // waits in the queue would keep its place there.
    void sendThrough(std::shared_ptr<kit::RequestQueue> queue) { queue_ = std::move(queue); }
    // A new request to `url` with the tag and the fields in order, sent.
    std::shared_ptr<CQFormDataRequest> send(std::string url, int mode,
        std::initializer_list<std::pair<std::string, kit::Value>> fields);

    // A command for one target. While it is out, no other command with the
    // same `command` and `target` is sent. `showsIn` names the list whose
    // reply shows what the command did (a removed row gone, a like counted):
    // the command then stays out after its reply, until a request for that
    // list sent after the reply has been answered, so that a row whose
    // removal went cannot be sent for again while it still shows. Empty: the
    // command's reply ends it, whatever it says.
    //
    // `seenIn` names a list that shows whether the command went, without the
    // command waiting for it after its reply (a reply posted, a thread
    // unsubscribed): it is loaded again when the command's outcome is
    // unknown, and on the screens that show it when the command ends after
    // its own screen went (`showsIn` does both as well). `repeatable`: the
    // command may go again without harm (a sign-in): it keeps a request's
    // usual wait and retries, a failure is a failure, and it is dropped with
    // its screen; every other command runs to its end.
    struct Command {
        Command(std::string command, std::string target, std::string showsIn = {}, std::string seenIn = {})
            : command(std::move(command))
            , target(std::move(target))
            , showsIn(std::move(showsIn))
            , seenIn(std::move(seenIn))
        {
        }
        std::string command;
        std::string target;
        std::string showsIn;
        std::string seenIn;
        bool repeatable = false;

        // The list that shows the command: `showsIn`, else `seenIn`.
        const std::string& shownBy() const { return showsIn.empty() ? seenIn : showsIn; }
    };
    // Seconds a command waits for its reply, in its one attempt.
    static constexpr double kCommandTimeout = 30.0;
    // Sends the request as the command; while one for its target is out,
    // sends nothing, says "already sending..." and answers null.
    std::shared_ptr<CQFormDataRequest> sendCommand(Command command, std::shared_ptr<CQFormDataRequest> request);
    std::shared_ptr<CQFormDataRequest> sendCommand(Command command, std::string url, int mode,
        std::initializer_list<std::pair<std::string, kit::Value>> fields);
    static bool isOut(const Command& command);
    // Sends a command whose reply nobody reads (the push token, a forum told
    // to stop pushing): like any command it goes only while none for its
    // target is out, and it holds its claim until it ends, however it ends.
    // A refusal or failure is logged, not shown. False when it was not sent.
    static bool sendUnwatched(Command command, std::shared_ptr<kit::FormRequest> request);
    // For a press that would first ask or fill in something: true, having
    // said "already sending...", while the command is out.
    static bool refusedWhileOut(const Command& command);
    // The forum sign-in, one command for the forum shell's and the sign-in
    // form's: repeatable, and dropped with the screen the user left.
    static Command signInCommand();

    // Sends a request for the list named `list` (the whole list, or another
    // page or folder of it): only the newest request's reply is wanted, so
    // the requests for the list on their way are dropped.
    std::shared_ptr<CQFormDataRequest> sendList(std::string list, std::shared_ptr<CQFormDataRequest> request);
    std::shared_ptr<CQFormDataRequest> sendList(std::string list, std::string url, int mode,
        std::initializer_list<std::pair<std::string, kit::Value>> fields);
    // Adds a page to the list shown ("Load More"); while a request for the
    // list is on its way, sends nothing, says "loading more..." and answers
    // null.
    std::shared_ptr<CQFormDataRequest> sendMore(std::string list, std::shared_ptr<CQFormDataRequest> request);
    bool isLoading(std::string_view list) const;
    // Drops the requests for the list on their way.
    void cancelList(std::string_view list);

    // Clears the delegates of the running requests and cancels them.
    void cancelAll();
    // The same for the running requests with that tag.
    void cancel(int mode);
    const std::vector<std::shared_ptr<CQFormDataRequest>>& running() const { return running_; }
    bool isRunning(int mode) const;

    // The two delegate calls; public so that tests and unusual callers can
    // feed a finished request in directly.
    void requestFinished(const std::shared_ptr<CQFormDataRequest>& request);
    void requestFailed(const std::shared_ptr<CQFormDataRequest>& request);

    // {"pm_notices", "sub_notices"} of a reply, as "setCounts" carries them:
    // empty when "pm_notices" is absent, and a null count stays null.
    static kit::Value countsOf(const kit::Value& reply);

private:
    class Relay;
    class LeftCommand;
    class Unwatched;

    // What the rules keep of a running request.
    struct Tracking {
        std::string list;
        std::uint64_t generation = 0;
        std::shared_ptr<CommandsInFlight::Claim> claim;
        std::string showsIn;
        std::string seenIn;
        bool repeatable = false;
    };
    // A command that succeeded, or may have, and waits for its list. One
    // whose outcome is unknown also ends when its list fails (the user was
    // told it may have been done) and then gives its control back.
    struct Parked {
        std::string list;
        std::uint64_t after = 0;
        std::shared_ptr<CommandsInFlight::Claim> claim;
        bool unknown = false;
        std::function<void()> done;
    };

    // Starts the request, through the queue when there is one.
    void start(const std::shared_ptr<CQFormDataRequest>& request);
    void drop(const CQFormDataRequest* request);
    void cancelWhere(const std::function<bool(const CQFormDataRequest&)>& which);
    // The command's claim after a reply that succeeded: kept for its list,
    // or let go. A list's reply lets go of the commands it shows.
    void settleRules(const Tracking& tracking);
    // Lets go of the commands parked for the list before `generation`;
    // `failed`: only those whose outcome was unknown. Answers what is to be
    // called once the reply has been handled.
    std::vector<std::function<void()>> unpark(const std::string& list, std::uint64_t generation, bool failed);
    // Watches the list for commands that show in it and end elsewhere.
    void watchList(const std::string& list);
    // A command that reached the forum and got no answer.
    void unknownOutcome(const std::shared_ptr<CQFormDataRequest>& request, Tracking tracking);
    // Ends the handler's hold on a request that is done: no more delegate
    // calls, off the running list, the loading view hidden. Answers false
    // when hiding it released the handler.
    bool settle(CQFormDataRequest& request);
    void showError(const std::string& message);
    // True, having logged it, when the handler logs this failure rather than
    // showing it; `refusal`: the forum's own refusal or an unreadable reply.
    bool logsInstead(const std::string& what, bool refusal) const;
    // After a failure the user was told of: a list that never came shows
    // the load-failed notice.
    void listFailed(const std::string& list, const CQFormDataRequest& request);
    void retryList(const std::string& list, const std::shared_ptr<CQFormDataRequest>& again);

    Handling handling_;
    std::vector<std::shared_ptr<CQFormDataRequest>> running_;
    std::map<const CQFormDataRequest*, Tracking> tracking_;
    std::map<std::string, std::uint64_t, std::less<>> generations_;
    std::vector<Parked> parked_;
    std::map<std::string, std::shared_ptr<void>, std::less<>> watches_;
    // A reply of a list has come: the screen has something to show.
    bool listCame_ = false;
    LoadFailedNotice notice_;
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<kit::RequestQueue> queue_;
};

}
