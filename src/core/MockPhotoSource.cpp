/*
 * Keeps the photo list of an in-memory source and fakes its loading. Creation splits the given
 * photos into a loaded list and a pending list and numbers the loaded ones. A network load moves
 * everything into the pending list and starts a 2 s timer. The fill, from that timer or at
 * creation, joins both lists into the loaded one, drops null entries, renumbers them and reports
 * the end of the load. An absent photos_ is what makes the source read as not loaded.
 */
#include "core/MockPhotoSource.h"

#include <iterator>

namespace cq {

MockPhotoSource::MockPhotoSource(int type, std::string title)
    : type_(type)
    , title_(std::move(title))
{
}

std::shared_ptr<MockPhotoSource> MockPhotoSource::initWithType(int type, std::string title,
    std::vector<std::shared_ptr<MockPhoto>> photos, std::optional<std::vector<std::shared_ptr<MockPhoto>>> photos2)
{
    std::shared_ptr<MockPhotoSource> source(new MockPhotoSource(type, std::move(title)));
    // Decided before the lists move: with a second list, the source stays as given, loaded photos
    // plus pending ones, until a load and its fill.
    const bool fillNow = !(type & TypeDelayed) && !photos2;
    if (photos2) {
        source->photos_ = std::move(photos);
        source->tempPhotos_ = std::move(*photos2);
    } else {
        // Loaded but empty: the given photos wait, and with TypeDelayed they stay pending until a
        // load fills them.
        source->photos_.emplace();
        source->tempPhotos_ = std::move(photos);
    }
    source->place(*source->photos_);
    if (fillNow) source->fakeLoadReady();
    return source;
}

std::shared_ptr<MockPhotoSource> MockPhotoSource::init()
{
    return initWithType(TypeNormal, {}, {});
}

void MockPhotoSource::place(const std::vector<std::shared_ptr<MockPhoto>>& photos)
{
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (!photos[i]) continue;
        // Requires the source to be owned by a shared_ptr already, which initWithType arranges
        // before it calls place().
        photos[i]->setPhotoSource(std::static_pointer_cast<kit::PhotoSource>(shared_from_this()));
        photos[i]->setIndex(static_cast<int>(i));
    }
}

int MockPhotoSource::numberOfPhotos() const
{
    const int loaded = photos_ ? static_cast<int>(photos_->size()) : 0;
    // Example: 3 loaded and 2 pending photos give 5, or only 3 with TypeVariableCount.
    if (!tempPhotos_.empty() && !(type_ & TypeVariableCount)) {
        return loaded + static_cast<int>(tempPhotos_.size());
    }
    return loaded;
}

int MockPhotoSource::maxPhotoIndex() const
{
    return (photos_ ? static_cast<int>(photos_->size()) : 0) - 1;
}

std::shared_ptr<kit::Photo> MockPhotoSource::photoAtIndex(int index) const
{
    if (!photos_ || index < 0 || index >= static_cast<int>(photos_->size())) return nullptr;
    return (*photos_)[static_cast<std::size_t>(index)];
}

void MockPhotoSource::load(unsigned cachePolicy, bool)
{
    if (!(cachePolicy & CachePolicyNetwork)) return;
    didStartLoad();
    // The loaded photos wait with the pending ones, ahead of them, so that a
    // reload brings them back instead of emptying the source.
    if (photos_) {
        std::vector<std::shared_ptr<MockPhoto>> waiting;
        for (auto& photo : *photos_) {
            if (photo) waiting.push_back(std::move(photo));
        }
        waiting.insert(waiting.end(), std::make_move_iterator(tempPhotos_.begin()), std::make_move_iterator(tempPhotos_.end()));
        tempPhotos_ = std::move(waiting);
        photos_.reset();
    }
    std::weak_ptr<MockPhotoSource> weak = std::static_pointer_cast<MockPhotoSource>(shared_from_this());
    // The timer holds the source weakly, so a source dropped during the 2 s is never filled.
    fakeLoadTimer_ = kit::RunLoop::main().after(kFakeLoadDelay, [weak] {
        if (auto self = weak.lock()) self->fakeLoadReady();
    });
}

void MockPhotoSource::cancel()
{
    fakeLoadTimer_.cancel();
}

void MockPhotoSource::fakeLoadReady()
{
    fakeLoadTimer_.cancel();
    // After a load, a failing source keeps photos_ absent and its photos pending, so it stays not
    // loaded.
    if (type_ & TypeLoadError) {
        didFailLoad({});
        return;
    }
    std::vector<std::shared_ptr<MockPhoto>> filled;
    if (photos_) {
        for (auto& photo : *photos_) {
            if (photo) filled.push_back(std::move(photo));
        }
    }
    filled.insert(filled.end(), std::make_move_iterator(tempPhotos_.begin()), std::make_move_iterator(tempPhotos_.end()));
    tempPhotos_.clear();
    photos_ = std::move(filled);
    place(*photos_);
    didFinishLoad();
}

}
