#pragma once

#include "kit/ui/MessageControllerDelegate.h"

#include <string>

namespace cq {

class CQMessageController;

// What the post composer tells its opener: the toolkit composer's calls
// (send, cancel) and one of its own. Every call is optional.
class CQMessageControllerDelegate : public kit::MessageControllerDelegate {
public:
    // The user confirmed "Delete Post" on the advanced screen while editing;
    // the composer closes right after this call.
    virtual void deletePost(CQMessageController& composer, const std::string& message) { (void)composer, (void)message; }
};

}
