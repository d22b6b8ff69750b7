#include "SampleBodyLimit.h"

namespace sample {

SampleBodyLimit::SampleBodyLimit(std::size_t maxLength, std::size_t largeLength, int largeAtOnce)
    : maxLength_(maxLength)
    , largeLength_(largeLength)
    , largeAtOnce_(largeAtOnce)
{
}

SampleBodyLimit::Body::Body(SampleBodyLimit& limit, std::optional<std::size_t> declared)
    : limit_(limit)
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
    if (verdict_ == Verdict::Taken) {
        read_ += length;
        enter(read_);
    }
    return verdict_ == Verdict::Taken;
}

void SampleBodyLimit::Body::enter(std::size_t length)
{
    if (length > limit_.maxLength_) {
        verdict_ = Verdict::TooLarge;
    } else if (length > limit_.largeLength_ && !large_) {
        large_ = limit_.enterLarge();
        if (!large_) {
            verdict_ = Verdict::Busy;
        }
    }
}

bool SampleBodyLimit::enterLarge()
{
    std::lock_guard lock(mutex_);
    if (large_ >= largeAtOnce_) {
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
