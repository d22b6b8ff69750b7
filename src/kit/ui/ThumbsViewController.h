#pragma once

#include "kit/ui/PhotoSource.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <vector>

namespace kit {

class PhotoViewController;
class ScrollView;
class ThumbView;

// A grid of a photo source's thumbnails, each a tappable thumbnail view.
// Setting the source titles the screen; tapping a thumbnail pushes the
// paged photo viewer on that photo.
class ThumbsViewController : public ViewController, public PhotoSourceDelegate {
public:
    static constexpr double kThumbSize = 75;
    static constexpr double kThumbSpacing = 4;

    ThumbsViewController();

    const std::shared_ptr<PhotoSource>& photoSource() const { return source_; }
    void setPhotoSource(std::shared_ptr<PhotoSource> source);
    int columnCount() const;

    // One view per photo, showing its thumbnail (loads the view).
    const std::vector<std::shared_ptr<ThumbView>>& thumbnailViews();
    // The user's tap on a thumbnail; false when there is no photo there.
    bool selectPhotoAtIndex(int index);

    void loadView() override;
    std::string typeName() const override { return "ThumbsViewController"; }

protected:
    // The default pushes createPhotoViewController() onto the navigation
    // controller, animated, centred on the photo.
    virtual void didSelectPhoto(const std::shared_ptr<Photo>& photo);
    virtual std::shared_ptr<PhotoViewController> createPhotoViewController();
    void modelDidFinishLoad(PhotoSource&) override;

private:
    // Registers with the source; a source set before the screen had an
    // owner (in a subclass's constructor) is watched from then on.
    void watchSource();
    void rebuild();

    std::shared_ptr<PhotoSource> source_;
    std::shared_ptr<ScrollView> grid_;
    std::vector<std::shared_ptr<ThumbView>> thumbs_;
};

}
