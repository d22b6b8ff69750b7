/*
 * Enforces limits on the bytes, fields and time of each body, and a shared cap on how many large
 * bodies are read at once. Each Body starts its clock when it is built, checks a declared length
 * at once and rechecks the running total on every take. Once its verdict leaves Taken it stays
 * there. A body that passes largeLength claims one of the largeAtOnce slots under the mutex and
 * gives it back in its destructor, so a Body must not outlive its SampleBodyLimit.
 */
#include "SampleBodyLimit.h"

#include <utility>

namespace sample {

SampleBodyLimit::SampleBodyLimit(Limits limits, Clock clock)
    : limits_(limits)
    , clock_(std::move(clock))
{
}

SampleBodyLimit::Body::Body(SampleBodyLimit& limit, std::optional<std::size_t> declared)
    : limit_(limit)
    , started_(limit.clock_())
{
    if (declared) {
        enter(*declared);
    }
}

SampleBodyLimit::Body::~Body()
{
    if (large_) {
        limit_.leaveLarge();
    }
}

bool SampleBodyLimit::Body::take(std::size_t length)
{
    // Bytes are counted only while the body is accepted. With maxLength 1000, takes of 600 and
    // then 500 reach 1100 and give TooLarge.
    if (verdict_ == Verdict::Taken) {
        read_ += length;
        enter(read_);
    }
    // A sender that trickles its bytes never stands still long enough for
    // the idle time-out: the body as a whole has a time.
    if (verdict_ == Verdict::Taken && limit_.clock_() - started_ > limit_.limits_.maxTime) {
        verdict_ = Verdict::TooSlow;
    }
    return verdict_ == Verdict::Taken;
}

bool SampleBodyLimit::Body::takeField()
{
    // The count rises only while the body is accepted; with maxFields 3, the fourth call refuses.
    if (verdict_ == Verdict::Taken && ++fields_ > limit_.limits_.maxFields) {
        verdict_ = Verdict::TooManyFields;
    }
    return verdict_ == Verdict::Taken;
}

void SampleBodyLimit::Body::enter(std::size_t length)
{
    // A size over maxLength is refused before any slot is tried, so a too-large body never takes a
    // slot. large_ keeps an already claimed slot from being claimed twice.
    if (length > limit_.limits_.maxLength) {
        verdict_ = Verdict::TooLarge;
    } else if (length > limit_.limits_.largeLength && !large_) {
        large_ = limit_.enterLarge();
        if (!large_) {
            verdict_ = Verdict::Busy;
        }
    }
}

bool SampleBodyLimit::enterLarge()
{
    std::lock_guard lock(mutex_);
    // The test and the increment share one lock, so two bodies cannot both take the last slot.
    if (large_ >= limits_.largeAtOnce) {
        return false;
    }
    ++large_;
    return true;
}

void SampleBodyLimit::leaveLarge()
{
    std::lock_guard lock(mutex_);
    --large_;
}

}
