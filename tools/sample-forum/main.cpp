// sample-forum: serves the sample forum's plug-in and the central service on
// loopback until SIGINT or SIGTERM, or until its input ends when asked to.

#include "ModerationCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace {

// Writes the help text to the given stream: standard output for --help, standard error after an
// unknown option.
void printUsage(std::ostream& out)
{
    out << "Usage: sample-forum [OPTION]...\n"
           "Serve a sample forum's plug-in and the central service on 127.0.0.1.\n"
           "\n"
           "  --port=N              listen on port N; 0 (the default) picks a free port\n"
           "  --platform=CODE       platform code of the sign-in reply (default vb40)\n"
           "  --plugin-version=V    plug-in version of the sign-in reply (default 1.8.0)\n"
           "  --affiliate=SUB,KEY   send these affiliate-link settings with the check-in\n"
           "  --require-login       the guest sign-in says the forum needs an account\n"
           "  --fixture=DIR         read schema.sql, content.sql and the other *.sql from DIR\n"
           "  --data=DIR            keep the forums' databases in DIR from one start to the next\n"
           "                        (built from the fixture the first time and when it changed)\n"
           "  --fresh               with --data, delete the kept databases first: start afresh\n"
           "  --stop-at-end-of-input\n"
           "                        stop when standard input ends: the one who started the\n"
           "                        server holds a pipe to it, and the server ends with it\n"
           "  --slow=CMD[,CMD...]:SECONDS\n"
           "                        answer these commands only after SECONDS (a slow forum);\n"
           "                        may be given again for other commands\n"
           "  --help                show this help and exit\n"
           "\n"
           "The first lines printed are, one each:\n"
           "  listening on http://127.0.0.1:PORT\n"
           "  forum FORUM-BASE-URL\n"
           "  central CENTRAL-BASE-URL\n"
           "  account NAME PASSWORD\n"
           "  moderator NAME PASSWORD\n"
           "The server stops on SIGINT or SIGTERM.\n";
}

// Splits "--name=value" or takes the value from the next argument.
bool optionValue(int argc, char** argv, int& i, std::string_view name, std::string& value)
{
    const std::string_view arg = argv[i];
    // A bare name takes the next argument as its value and advances i past it, so the caller's
    // loop skips that argument. With no next argument the program exits with status 2.
    if (arg == name) {
        if (i + 1 >= argc) {
            std::cerr << "sample-forum: " << name << " needs a value\n";
            std::exit(2);
        }
        value = argv[++i];
        return true;
    }
    // "--port=8080" yields "8080" and "--port=" yields an empty value. The '=' check keeps
    // "--portal" from matching "--port".
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    // Not this option: i and value are left unchanged, so the caller tries the next name.
    return false;
}

}

// Parses the options, blocks the stop signals, starts the forum, prints the startup lines and
// waits for a stop signal. It exits with 2 on a usage error, 1 if start throws and 0 after a stop.
int main(int argc, char** argv)
{
    sample::SampleForum::Options options;
    int port = 0;
    bool stopAtEndOfInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            return 0;
        } else if (optionValue(argc, argv, i, "--port", value)) {
            const auto number = sample::SampleCall::parseInteger(value);
            // Port 0 is accepted and passed on, so the server picks a free port.
            if (!number || *number < 0 || *number > 65535) {
                std::cerr << "sample-forum: invalid port: " << value << "\n";
                return 2;
            }
            port = static_cast<int>(*number);
        } else if (optionValue(argc, argv, i, "--platform", value)) {
            options.platform = value;
        } else if (optionValue(argc, argv, i, "--plugin-version", value)) {
            options.pluginVersion = value;
        } else if (optionValue(argc, argv, i, "--affiliate", value)) {
            const auto comma = value.find(',');
            // The value is split at the first comma: "abc,k1" gives subID "abc" and key "k1", and
            // "abc,k,2" gives key "k,2". ",k1", "abc," and a value with no comma are rejected.
            if (comma == std::string::npos || comma == 0 || comma + 1 == value.size()) {
                std::cerr << "sample-forum: --affiliate takes SUBID,KEY\n";
                return 2;
            }
            options.affiliateSubID = value.substr(0, comma);
            options.affiliateKey = value.substr(comma + 1);
        } else if (arg == "--require-login") {
            options.guestRequiresLogin = true;
        } else if (optionValue(argc, argv, i, "--fixture", value)) {
            options.fixtureDir = value;
        } else if (optionValue(argc, argv, i, "--data", value)) {
            options.dataDir = value;
        } else if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--stop-at-end-of-input") {
            stopAtEndOfInput = true;
        } else if (optionValue(argc, argv, i, "--slow", value)) {
            // Each --slow adds to options, so the option may be repeated for other commands.
            if (!sample::SampleForum::addSlowCommands(value, options)) {
                std::cerr << "sample-forum: --slow takes CMD[,CMD...]:SECONDS\n";
                return 2;
            }
        } else {
            std::cerr << "sample-forum: unknown option: " << arg << "\n";
            printUsage(std::cerr);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so that every server
    // thread inherits the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sample::SampleForum forum(options);
    // The names given with --slow are checked by the constructed forum. Every unknown name is
    // reported, and the program exits with 2 before the server starts.
    if (const auto unknown = forum.unknownSlowCommands(); !unknown.empty()) {
        for (const auto& name : unknown)
            std::cerr << "sample-forum: --slow: no command is named " << name << "\n";
        return 2;
    }
    try {
        // A start failure arrives as an exception and ends the program with status 1.
        forum.start(port);
    } catch (const std::exception& e) {
        std::cerr << "sample-forum: " << e.what() << "\n";
        return 1;
    }
    // The startup lines are printed only after start returns. std::endl flushes them, so a starter
    // that reads a pipe sees them at once.
    const auto [name, password] = forum.account();
    const auto [moderator, moderatorPassword]
        = forum.withDatabase([](sample::SampleDatabase& db) { return sample::ModerationCommands::moderatorAccount(db); });
    std::cout << "listening on " << forum.rootURL() << "\n"
              << "forum " << forum.forumURL() << "\n"
              << "central " << forum.centralURL() << "\n"
              << "account " << name << " " << password << "\n"
              << "moderator " << moderator << " " << moderatorPassword << std::endl;

    if (stopAtEndOfInput) {
        // A starter that ends in any way, even killed, closes its end of the
        // pipe: the server ends with it rather than hold the port. What is
        // written to the pipe means nothing.
        std::thread([] {
            char ignored[256];
            for (;;) {
                // Reading blocks until input arrives. EINTR retries the read. End of input, or any
                // other error, ends the loop.
                const ssize_t n = ::read(STDIN_FILENO, ignored, sizeof ignored);
                if (n == 0 || (n < 0 && errno != EINTR)) {
                    break;
                }
            }
            ::kill(::getpid(), SIGTERM);
        }).detach();
    }

    int signal = 0;
    // Returns once SIGINT or SIGTERM is pending. Both signals lead to the same shutdown.
    sigwait(&stopSignals, &signal);
    forum.stop();
    // Printed only after stop has returned, so a reader knows the server has finished.
    std::cout << "stopped" << std::endl;
    return 0;
}
