#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Geometry.h"

#include <memory>
#include <string>

namespace kit {

class PhotoSource;

enum class PhotoVersion { None = 0, Large = 1, Medium = 2, Small = 3, Thumbnail = 4 };

// One picture of a photo source, in several versions.
class Photo : public Object {
public:
    // Empty when the photo has no such version.
    virtual std::string urlForVersion(PhotoVersion version) const = 0;
    // (0, 0) when unknown.
    virtual Size size() const = 0;
    virtual std::string caption() const = 0;
    // Where the photo stands in its source, set when it is placed there.
    virtual int index() const = 0;
    virtual void setIndex(int index) = 0;
    virtual std::shared_ptr<PhotoSource> photoSource() const = 0;
    virtual void setPhotoSource(std::weak_ptr<PhotoSource> source) = 0;
};

}
