#pragma once

#include "core/MockPhoto.h"
#include "kit/base/RunLoop.h"
#include "kit/ui/PhotoSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// An in-memory list of photos behind the photo browser and the album grids.
// It can pretend to load: photos wait in a pending list until a fill adds
// them, at once or 2 s after a load.
class MockPhotoSource : public kit::PhotoSource {
public:
    // Bits of the type.
    enum Type : int {
        TypeNormal = 0,
        // Fill later, not at creation.
        TypeDelayed = 1,
        // Pending photos do not count in numberOfPhotos().
        TypeVariableCount = 2,
        // Loading fails.
        TypeLoadError = 4,
    };
    static constexpr double kFakeLoadDelay = 2.0;

    // With a second list, `photos` are loaded and the second list waits;
    // without one, `photos` wait. Null entries of `photos` are placeholders.
    // The source fills itself at once unless TypeDelayed is set or a second
    // list was given.
    static std::shared_ptr<MockPhotoSource> initWithType(int type, std::string title,
        std::vector<std::shared_ptr<MockPhoto>> photos,
        std::optional<std::vector<std::shared_ptr<MockPhoto>>> photos2 = std::nullopt);
    // An empty, loaded source.
    static std::shared_ptr<MockPhotoSource> init();

    int type() const { return type_; }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // Waiting for the next fill.
    const std::vector<std::shared_ptr<MockPhoto>>& tempPhotos() const { return tempPhotos_; }

    int numberOfPhotos() const override;
    int maxPhotoIndex() const override;
    std::shared_ptr<kit::Photo> photoAtIndex(int index) const override;

    bool isLoading() const override { return fakeLoadTimer_.active(); }
    bool isLoaded() const override { return photos_.has_value(); }
    // Only a load from the network starts anything: the photos are taken
    // down and come back, with the pending ones, at the fill.
    void load(unsigned cachePolicy, bool more) override;
    void cancel() override;

    // The fill: loaded photos first, then the pending ones, renumbered.
    void fakeLoadReady();

private:
    MockPhotoSource(int type, std::string title);
    void place(const std::vector<std::shared_ptr<MockPhoto>>& photos);

    int type_;
    std::string title_;
    // Absent from a load until its fill succeeds.
    std::optional<std::vector<std::shared_ptr<MockPhoto>>> photos_;
    std::vector<std::shared_ptr<MockPhoto>> tempPhotos_;
    kit::Timer fakeLoadTimer_;
};

}
