#pragma once

namespace kit {

class ImageRequest;

// Hears how an image request goes, always on the main loop. Every call is
// optional. A request is either finished, failed or cancelled, once; after
// cancel() nothing more arrives.
class ImageRequestDelegate {
public:
    virtual ~ImageRequestDelegate() = default;
    virtual void imageRequestDidStartLoad(ImageRequest&) { }
    virtual void imageRequestDidFinishLoad(ImageRequest&) { }
    virtual void imageRequestDidFailLoad(ImageRequest&) { }
    // Called from inside cancel(), so whoever cancels while walking a list
    // of its requests should walk a copy.
    virtual void imageRequestDidCancelLoad(ImageRequest&) { }
};

}
