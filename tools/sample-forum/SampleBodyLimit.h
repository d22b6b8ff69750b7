#pragma once

#include <cstddef>
#include <mutex>
#include <optional>

namespace sample {

// What request bodies may take of the server's memory: each is cut off at
// `maxLength` bytes as it arrives, whatever its framing, and only
// `largeAtOnce` bodies past `largeLength` are read at a time; a further
// large one is turned away, to be sent again later.
class SampleBodyLimit {
public:
    enum class Verdict { Taken, TooLarge, Busy };

    SampleBodyLimit(std::size_t maxLength, std::size_t largeLength, int largeAtOnce);

    SampleBodyLimit(const SampleBodyLimit&) = delete;
    SampleBodyLimit& operator=(const SampleBodyLimit&) = delete;

    // One body as it is read. A large one holds its place until it ends.
    class Body {
    public:
        // `declared`: the length the request announced, if it did; a body
        // that says it is too large is refused before a byte is read.
        Body(SampleBodyLimit& limit, std::optional<std::size_t> declared);
        ~Body();

        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;

        // Counts `length` more bytes; false once the body is refused.
        bool take(std::size_t length);
        Verdict verdict() const { return verdict_; }

    private:
        void enter(std::size_t length);

        SampleBodyLimit& limit_;
        std::size_t read_ = 0;
        bool large_ = false;
        Verdict verdict_ = Verdict::Taken;
    };

private:
    bool enterLarge();
    void leaveLarge();

    const std::size_t maxLength_;
    const std::size_t largeLength_;
    const int largeAtOnce_;
    std::mutex mutex_;
    int large_ = 0;
};

}
