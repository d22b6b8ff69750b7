#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Photo.h"
#include "kit/ui/PhotoSourceDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// A titled list of photos that may load itself. Several screens watch one
// source (the thumbnail grid and the photo viewer it pushed), so it has a
// list of delegates, held weakly.
class PhotoSource : public Object {
public:
    // Where a load may take its answer from; bits.
    enum CachePolicy : unsigned { CachePolicyNone = 0, CachePolicyMemory = 1, CachePolicyDisk = 2, CachePolicyNetwork = 4, CachePolicyDefault = 7 };

    virtual std::string title() const = 0;
    virtual int numberOfPhotos() const = 0;
    virtual int maxPhotoIndex() const = 0;
    // Null beyond the end and for a photo not loaded yet.
    virtual std::shared_ptr<Photo> photoAtIndex(int index) const = 0;

    virtual bool isLoading() const { return false; }
    virtual bool isLoaded() const { return true; }
    virtual void load(unsigned cachePolicy, bool more) { (void)cachePolicy, (void)more; }
    virtual void cancel() { }

    void addDelegate(std::weak_ptr<PhotoSourceDelegate> delegate);
    void removeDelegate(const PhotoSourceDelegate* delegate);

protected:
    // Tell every live delegate, in the order they were added.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const std::string& error);

private:
    std::vector<std::shared_ptr<PhotoSourceDelegate>> liveDelegates();

    std::vector<std::weak_ptr<PhotoSourceDelegate>> delegates_;
};

}
