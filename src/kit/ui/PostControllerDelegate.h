#pragma once

#include "kit/base/Value.h"

#include <memory>
#include <string>

namespace kit {

class PostController;

// Every call is optional.
class PostControllerDelegate {
public:
    virtual ~PostControllerDelegate() = default;
    // The user posted the text; the editor dismisses itself next.
    virtual void postController(PostController&, const std::string& text, const std::shared_ptr<Object>& result)
    {
        (void)text, (void)result;
    }
    virtual void postControllerDidCancel(PostController&) { }
};

}
