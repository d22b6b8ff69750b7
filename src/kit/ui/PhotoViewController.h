#pragma once

#include "kit/ui/PhotoSource.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>

namespace kit {

class BarButtonItem;
class ImageView;
class Label;
class Toolbar;

// The paged photo viewer: one photo of a source at a time, large, with its
// caption, and a bottom toolbar to page back and forth. The title counts
// the photos ("2 of 5"); a single photo shows the source's title.
class PhotoViewController : public ViewController, public PhotoSourceDelegate {
public:
    PhotoViewController();

    const std::shared_ptr<PhotoSource>& photoSource() const { return source_; }
    // Shows the source's first photo.
    void setPhotoSource(std::shared_ptr<PhotoSource> source);
    std::shared_ptr<Photo> centerPhoto() const;
    int centerPhotoIndex() const { return center_; }
    // A photo that is not in the source is ignored.
    void setCenterPhoto(const std::shared_ptr<Photo>& photo);
    // Clamped to the source's photos.
    void setCenterPhotoIndex(int index);
    // The toolbar's buttons; false at either end.
    bool showNext();
    bool showPrevious();

    // Flexible space, previous, flexible space, next, flexible space;
    // subclasses may add their own items.
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<BarButtonItem>& previousButton() const { return previous_; }
    const std::shared_ptr<BarButtonItem>& nextButton() const { return next_; }
    // The centre photo's large version and its caption.
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& captionLabel() const { return caption_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::string typeName() const override { return "PhotoViewController"; }

protected:
    void modelDidFinishLoad(PhotoSource&) override;

private:
    // Registers with the source; a source set before the screen had an
    // owner (in a subclass's constructor) is watched from then on.
    void watchSource();
    void refresh();

    std::shared_ptr<PhotoSource> source_;
    int center_ = 0;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<BarButtonItem> previous_;
    std::shared_ptr<BarButtonItem> next_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> caption_;
};

}
