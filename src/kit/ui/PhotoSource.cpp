/*
 * Keeps a source's delegates as weak references and tells them of load events. Adding first
 * removes any earlier entry for the same delegate, so each is told once and moves to the end of
 * the order; removal also drops entries whose delegate is gone. Every notice goes through a strong
 * snapshot, so delegates may change the list while they are told.
 */
#include "kit/ui/PhotoSource.h"

#include <algorithm>

namespace kit {

void PhotoSource::addDelegate(std::weak_ptr<PhotoSourceDelegate> delegate)
{
    auto d = delegate.lock();
    if (!d) return;
    removeDelegate(d.get());
    delegates_.push_back(std::move(delegate));
}

void PhotoSource::removeDelegate(const PhotoSourceDelegate* delegate)
{
    std::erase_if(delegates_, [&](const auto& weak) {
        auto d = weak.lock();
        return !d || d.get() == delegate;
    });
}

std::vector<std::shared_ptr<PhotoSourceDelegate>> PhotoSource::liveDelegates()
{
    // A copy, so that a delegate may add or remove delegates while told.
    std::vector<std::shared_ptr<PhotoSourceDelegate>> out;
    for (const auto& weak : delegates_) {
        if (auto d = weak.lock()) out.push_back(std::move(d));
    }
    return out;
}

void PhotoSource::didStartLoad()
{
    // Keeps the source alive through the loop, even if a delegate drops the last other owner
    // during its call.
    auto keep = weak_from_this().lock();
    for (const auto& d : liveDelegates()) d->modelDidStartLoad(*this);
}

void PhotoSource::didFinishLoad()
{
    auto keep = weak_from_this().lock();
    for (const auto& d : liveDelegates()) d->modelDidFinishLoad(*this);
}

void PhotoSource::didFailLoad(const std::string& error)
{
    auto keep = weak_from_this().lock();
    for (const auto& d : liveDelegates()) d->modelDidFailLoad(*this, error);
}

}
