#pragma once

#include <string>

namespace kit {

class PhotoSource;

// Hears how a photo source loads. Every call is optional.
class PhotoSourceDelegate {
public:
    virtual ~PhotoSourceDelegate() = default;
    virtual void modelDidStartLoad(PhotoSource&) { }
    virtual void modelDidFinishLoad(PhotoSource&) { }
    // `error` may be empty.
    virtual void modelDidFailLoad(PhotoSource&, const std::string& error) { (void)error; }
};

}
