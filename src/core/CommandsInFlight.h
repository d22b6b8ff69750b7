#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cq {

// The commands that are out, for the whole program, each by its command and
// its target: the post liked, the message deleted, the thread unsubscribed,
// the push account, the form sent. A command for a target is not sent again
// while one is out, so a press that comes meanwhile (a double tap, a menu
// opened again, a second screen showing the same post) sends nothing: a
// forum that took the first would take the second as another, or as
// undoing it.
//
// Screens never ask here themselves: they send their commands through their
// ReplyHandler (`sendCommand`), which claims the key, says on the status
// line when the claim is refused and keeps the claim while the command is
// out.
//
// It also tells the screens that show a list when a command that shows in
// that list ended somewhere else (another screen, or one that went): they
// load the list again, so a screen opened while the command was out does not
// go on offering what the forum has done meanwhile.
class CommandsInFlight {
public:
    struct Key {
        std::string command;
        std::string target;
        auto operator<=>(const Key&) const = default;
    };

    // The key stays claimed while a copy of its claim lives.
    class Claim {
    public:
        Claim(std::weak_ptr<std::map<Key, std::string>> out, Key key);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        const Key& key() const { return key_; }

    private:
        // Weak: a claim that outlives the registry (a test's reset) frees nothing.
        std::weak_ptr<std::map<Key, std::string>> out_;
        Key key_;
    };

    static CommandsInFlight& shared();

    // A claim on the key, or null while another claim on it lives. `list`
    // names the list that shows what the command does, if any.
    std::shared_ptr<Claim> claim(Key key, std::string list = {});
    bool isOut(const Key& key) const;
    // Whether a command that shows in the list is out.
    bool isOutIn(const std::string& list) const;
    std::size_t outCount() const { return out_->size(); }

    // Keeps a command whose screen went while it was out (it holds the
    // command's claim) until it ends and lets go.
    void keepLeft(std::shared_ptr<void> left);
    void letGoLeft(const void* left);

    // Hears of the commands that showed in `list` when they end (done, or
    // perhaps done), except those that `owner` sent itself; the claim comes
    // along, for the watcher to hold until its list shows the command. The
    // watch lasts while the token lives.
    using Ended = std::function<void(const std::string& command, const std::shared_ptr<Claim>& claim)>;
    std::shared_ptr<void> watch(std::string list, const void* owner, Ended ended);
    // A command that shows in `list` ended; `owner` sent it (null when its
    // screen went).
    void ended(const std::string& list, const std::shared_ptr<Claim>& claim, const void* owner);

private:
    struct Watcher {
        std::string list;
        const void* owner;
        Ended ended;
    };

    std::shared_ptr<std::map<Key, std::string>> out_ = std::make_shared<std::map<Key, std::string>>();
    std::vector<std::shared_ptr<void>> left_;
    std::vector<std::weak_ptr<Watcher>> watchers_;
};

}
