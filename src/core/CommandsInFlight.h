#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <set>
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
        Claim(std::weak_ptr<std::set<Key>> out, Key key);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        const Key& key() const { return key_; }

    private:
        // Weak: a claim that outlives the registry (a test's reset) frees nothing.
        std::weak_ptr<std::set<Key>> out_;
        Key key_;
    };

    static CommandsInFlight& shared();

    // A claim on the key, or null while another claim on it lives.
    std::shared_ptr<Claim> claim(Key key);
    bool isOut(const Key& key) const;
    std::size_t outCount() const { return out_->size(); }

    // Keeps a command whose screen went while it was out (it holds the
    // command's claim) until it ends and lets go.
    void keepLeft(std::shared_ptr<void> left);
    void letGoLeft(const void* left);

private:
    std::shared_ptr<std::set<Key>> out_ = std::make_shared<std::set<Key>>();
    std::vector<std::shared_ptr<void>> left_;
};

}
