#pragma once

#include <memory>
#include <vector>

namespace kit {

class MessageController;
class MessageField;

// Every call is optional.
class MessageControllerDelegate {
public:
    virtual ~MessageControllerDelegate() = default;
    // The user sent: the header fields in order, each holding its typed
    // text, then one untitled field holding the body. The composer shows
    // its activity view until the receiver calls showActivityView(false) or
    // dismisses it.
    virtual void composeController(MessageController&, const std::vector<std::shared_ptr<MessageField>>& fields) { (void)fields; }
    // The user cancelled; the composer dismisses itself next.
    virtual void composeControllerWillCancel(MessageController&) { }
};

}
