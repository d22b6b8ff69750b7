#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

namespace sample {

// What request bodies may take of the server's memory and time: each is cut
// off at `maxLength` bytes as it arrives, whatever its framing, and at
// `maxFields` fields (each a map entry once read); it must have arrived
// within `maxTime` of its start, so that a slow sender holds a worker no
// longer; and only `largeAtOnce` bodies past `largeLength` are read at a
// time: a further large one is turned away, to be sent again later.
class SampleBodyLimit {
public:
    enum class Verdict { Taken, TooLarge, TooManyFields, TooSlow, Busy };

    struct Limits {
        std::size_t maxLength;
        std::size_t largeLength;
        int largeAtOnce;
        std::size_t maxFields;
        std::chrono::steady_clock::duration maxTime;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SampleBodyLimit(Limits limits, Clock clock = &std::chrono::steady_clock::now);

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
        // Counts one more field (or part); false once the body is refused.
        bool takeField();
        Verdict verdict() const { return verdict_; }

    private:
        void enter(std::size_t length);

        SampleBodyLimit& limit_;
        std::chrono::steady_clock::time_point started_;
        std::size_t read_ = 0;
        std::size_t fields_ = 0;
        bool large_ = false;
        Verdict verdict_ = Verdict::Taken;
    };

private:
    bool enterLarge();
    void leaveLarge();

    const Limits limits_;
    const Clock clock_;
    std::mutex mutex_;
    int large_ = 0;
};

}
