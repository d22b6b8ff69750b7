/*
 * Keeps at most three one-line messages, oldest first, and lays them out so that rows go first to
 * the newest message and only what is left goes to older ones. set() clears the list and then
 * adds. add() removes any earlier copy of the same text before appending it, so a repeated message
 * moves to the end instead of showing twice.
 */
#include "console/input/StatusLine.h"

#include "console/text/Lines.h"

#include <algorithm>

namespace console {

namespace {

// Older news gives way past this many.
constexpr std::size_t kMaxMessages = 3;

// One line: the first of a longer text.
std::string firstLine(std::string message)
{
    if (auto nl = message.find('\n'); nl != std::string::npos)
        message.erase(nl);
    return message;
}

}

void StatusLine::set(std::string message)
{
    messages_.clear();
    add(std::move(message));
}

void StatusLine::add(std::string message)
{
    message = firstLine(std::move(message));
    if (message.empty())
        return;
    std::erase(messages_, message);
    messages_.push_back(std::move(message));
    if (messages_.size() > kMaxMessages)
        messages_.erase(messages_.begin());
}

int StatusLine::maxRows(int rows)
{
    // A quarter of the rows left after two, kept between 1 and 6: 24 rows give 22/4 = 5, 10 rows
    // give 2, and 4 rows give 0, which becomes 1.
    return std::clamp((rows - 2) / 4, 1, 6);
}

std::vector<TextLine> StatusLine::lines(int columns, int maxRows) const
{
    std::vector<TextLine> out;
    int left = std::max(1, maxRows);
    const int width = std::max(1, columns);
    // Goes from the newest message back and puts each one in front of the lines already laid out,
    // so the oldest ends up on top.
    for (auto it = messages_.rbegin(); it != messages_.rend() && left > 0; ++it) {
        auto wrapped = lines::wrapped(*it, width, TextAttr::strong());
        if (static_cast<int>(wrapped.size()) > left) {
            // Its last line that fits ends in "…": there is more.
            const auto last = static_cast<std::size_t>(left - 1);
            const std::string more = wrapped[last].plain() + " " + wrapped[last + 1].plain();
            wrapped.resize(last + 1);
            wrapped.back() = lines::shortened(more, width, TextAttr::strong());
        }
        left -= static_cast<int>(wrapped.size());
        out.insert(out.begin(), wrapped.begin(), wrapped.end());
    }
    return out;
}

}
