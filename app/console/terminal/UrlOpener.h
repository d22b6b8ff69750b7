#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace console {

// Opens web and mail addresses with the user's programs: the commands in
// BROWSER (separated by ":", "%s" standing for the address, else the address
// goes last), else xdg-open. Each runs without a shell, in a session of its
// own, with its input and output on /dev/null so nothing reaches the screen.
class UrlOpener {
public:
    struct Result {
        bool opened = false;
        // For the status line: what was handed to which program, or why
        // nothing started and what to do about it, in that order.
        std::string message;
        // The program started, for whoever wants to wait for it.
        pid_t pid = -1;
    };

    // Only http, https and mailto addresses are opened; of a mailto: address
    // only its recipients, subject and body go on (kit::MailtoURL).
    static Result open(const std::string& url);
    // A mailto: address goes to the desktop's mail program (xdg-email) first,
    // then to what opens links, reduced as open() reduces it.
    static Result openMail(const std::string& url);
    // Reaps the programs started that have ended.
    static void reap();

    // The commands to try for the address, as argument lists.
    static std::vector<std::vector<std::string>> commandsFor(const std::string& url, const char* browserVariable);

private:
    // `what` names the address in the message: "mail" or "the page".
    static Result start(const std::string& url, const std::vector<std::vector<std::string>>& commands, const std::string& what);
};

}
