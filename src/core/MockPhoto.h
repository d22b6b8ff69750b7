#pragma once

#include "kit/ui/Photo.h"

#include <limits>
#include <memory>
#include <string>

namespace cq {

// One picture of the photo browser or an album: a large address, a small one
// that also serves as the thumbnail, and a caption.
class MockPhoto : public kit::Photo {
public:
    // Where a photo stands before a source places it.
    static constexpr int kUnplaced = std::numeric_limits<int>::max();

    MockPhoto(std::string URL, std::string smallURL, kit::Size size, std::string caption = {});

    const std::string& URL() const { return URL_; }
    const std::string& smallURL() const { return smallURL_; }
    const std::string& thumbURL() const { return smallURL_; }

    // Large and medium give URL, small gives smallURL, thumbnail thumbURL.
    std::string urlForVersion(kit::PhotoVersion version) const override;
    kit::Size size() const override { return size_; }
    std::string caption() const override { return caption_; }
    int index() const override { return index_; }
    void setIndex(int index) override { index_ = index; }
    std::shared_ptr<kit::PhotoSource> photoSource() const override { return source_.lock(); }
    void setPhotoSource(std::weak_ptr<kit::PhotoSource> source) override { source_ = std::move(source); }

private:
    std::string URL_;
    std::string smallURL_;
    kit::Size size_;
    std::string caption_;
    int index_ = kUnplaced;
    std::weak_ptr<kit::PhotoSource> source_;
};

}
