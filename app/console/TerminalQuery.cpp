/*
 * Writes graphics questions to the terminal and picks the replies out of raw keyboard input.
 * read() scans a buffer for a kitty graphics reply and a device-attributes reply, copying other
 * bytes to rest. ask() polls until the attributes reply completes the reading or the deadline
 * passes, parsing the whole buffer again after each chunk.
 */
#include "console/TerminalQuery.h"

#include <cctype>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace console {

namespace {

// A one-pixel picture kitty is asked to check, not keep; its id is ours.
constexpr std::string_view kKittyQuestion = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kAttributesQuestion = "\x1b[c";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

}

std::string TerminalQuery::questions()
{
    return std::string(kKittyQuestion) + std::string(kAttributesQuestion);
}

TerminalQuery::Reading TerminalQuery::read(std::string_view bytes)
{
    Reading reading;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::string_view here = bytes.substr(i);
        // A kitty reply counts only once its terminator has arrived; until then scanning stops and
        // the partial reply is left out of rest.
        if (startsWith(here, "\x1b_G")) {
            const auto end = here.find("\x1b\\");
            if (end == std::string_view::npos)
                break;
            const std::string_view reply = here.substr(3, end - 3);
            // The body must be exactly the id prefix followed by OK; any other text leaves kitty
            // false.
            if (startsWith(reply, "i=31;") && reply.substr(5) == "OK")
                reading.kitty = true;
            i += end + 2;
            continue;
        }
        if (startsWith(here, "\x1b[?")) {
            std::size_t end = 3;
            while (end < here.size() && (std::isdigit(static_cast<unsigned char>(here[end])) || here[end] == ';'))
                ++end;
            if (end == here.size())
                break;
            if (here[end] == 'c') {
                std::string_view params = here.substr(3, end - 3);
                // Each ;-separated field is checked on its own, so "62;4;22" sets sixels while
                // "64" or "14" does not.
                while (!params.empty()) {
                    const auto semicolon = params.find(';');
                    if (params.substr(0, semicolon) == "4")
                        reading.sixels = true;
                    params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
                }
                reading.complete = true;
                // Everything after the final c goes back as typed; once this answer is in, nothing
                // more is scanned.
                reading.rest += here.substr(end + 1);
                return reading;
            }
        }
        // Part of an answer may still be coming.
        if (here == "\x1b" || here == "\x1b_" || here == "\x1b[")
            break;
        // Bytes that start no known reply, including a CSI ? ending in another letter, pass
        // through one at a time.
        reading.rest += here.front();
        ++i;
    }
    return reading;
}

TerminalQuery::Reading TerminalQuery::ask(int in, int out, int timeoutMs)
{
    const std::string asked = questions();
    for (std::size_t done = 0; done < asked.size();) {
        const ssize_t n = ::write(out, asked.data() + done, asked.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed write gives an empty reading: no graphics and no rest.
        if (n <= 0)
            return {};
        done += static_cast<std::size_t>(n);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string bytes;
    for (;;) {
        // The time left is worked out on every pass, so retries after EINTR keep to the one
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd { in, POLLIN, 0 };
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A reply can be split across reads, so the whole buffer is parsed again each time.
        if (auto reading = read(bytes); reading.complete)
            return reading;
    }
    // No full answer: what came is given back as typed, except answers.
    auto reading = read(bytes);
    return reading;
}

}
