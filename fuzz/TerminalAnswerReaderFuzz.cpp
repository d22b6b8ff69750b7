#include "console/terminal/TerminalAnswerReader.h"
#include "console/terminal/TerminalQuery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The terminal's bytes are outside input: whatever comes, in whatever reads,
// the reader holds a bounded amount and keeps a bounded part of a report;
// without an escape every byte is a key, in the order sent. The input is a
// run of reads, each a control byte (its length in the low six bits, the
// time since the last read in the high two) and its bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    console::TerminalAnswerReader reader;
    console::TerminalQuery query;
    std::string sent;
    std::vector<console::Key> keys;
    double now = 0;
    auto take = [&](const console::TerminalAnswerReader::Read& read) {
        keys.insert(keys.end(), read.keys.begin(), read.keys.end());
        for (const auto& answer : read.answers) {
            if (answer.body.size() > console::TerminalAnswerReader::kMaxAnswer)
                std::abort();
            query.take(answer);
        }
    };
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t length = std::min<std::size_t>(control & 0x3f, size - i);
        now += (control >> 6) * 0.02;
        const std::string_view bytes(reinterpret_cast<const char*>(data + i), length);
        i += length;
        sent += bytes;
        take(reader.expire(now));
        take(reader.read(bytes, now));
        if (reader.held() > console::TerminalAnswerReader::kMaxAnswer)
            std::abort();
    }
    take(reader.expire(now + 2));
    if (reader.held() != 0)
        std::abort();
    // Without an escape (and in plain ASCII) there is no sequence: every
    // byte is its key.
    if (sent.find('\x1b') == std::string::npos
        && std::all_of(sent.begin(), sent.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        auto expected = console::Key::typed(sent);
        for (auto& key : expected)
            if (key.isControl('H'))
                key = console::Key::of(console::Key::Code::Backspace);
        if (keys != expected)
            std::abort();
    }
    return 0;
}
