#include "console/terminal/TerminalAnswerReader.h"
#include "console/terminal/TerminalQuery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// The terminal's bytes are outside input: whatever comes, in whatever reads,
// the reader holds a bounded amount, and every key it gives is a byte the
// terminal sent, in the order sent. The input is a run of reads, each a
// control byte (its length in the low six bits, the time since the last
// read in the high two) and its bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    console::TerminalAnswerReader reader;
    console::TerminalQuery query;
    std::string sent;
    std::string keys;
    double now = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t length = std::min<std::size_t>(control & 0x3f, size - i);
        now += (control >> 6) * 0.02;
        const std::string_view bytes(reinterpret_cast<const char*>(data + i), length);
        i += length;
        sent += bytes;
        keys += reader.expire(now);
        auto read = reader.read(bytes, now);
        keys += read.keys;
        for (const auto& answer : read.answers) {
            if (answer.body.size() > console::TerminalAnswerReader::kMaxAnswer)
                std::abort();
            query.take(answer);
        }
        if (reader.held() > console::TerminalAnswerReader::kMaxAnswer)
            std::abort();
    }
    keys += reader.expire(now + 1);
    std::size_t at = 0;
    for (const char key : keys) {
        at = sent.find(key, at);
        if (at == std::string::npos)
            std::abort();
        ++at;
    }
    // Without an escape there is no answer: everything is a key.
    if (sent.find('\x1b') == std::string::npos && keys != sent)
        std::abort();
    return 0;
}
