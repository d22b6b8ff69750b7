#pragma once

#include "kit/base/Value.h"

#include <string>
#include <string_view>

namespace cq {

// The outcome of reading one reply: the object or array, or an absent value
// with the reader's error trace.
struct ReplyParse {
    kit::Value value;
    std::string errorTrace;
    // Where in the text reading stopped, on a failure.
    std::size_t errorOffset = 0;

    bool ok() const { return value.exists(); }
};

// Reads a plug-in or central-service reply with the plug-in protocol's own
// rules on top of strict JSON:
// - a leading UTF-8 byte-order mark is dropped, whether it arrives as bytes or
//   as the three characters it becomes when read as ISO Latin-1;
// - only an object or an array is a reply;
// - "|B64|" at a string's start or right after an escape sequence is removed,
//   and an object member so marked (in its key or its string value) has its
//   value replaced by the Base64 decoding read as UTF-8, up to the first zero
//   byte. Array elements keep their text; so does a value whose decoding gives
//   no bytes or no valid UTF-8.
ReplyParse readReply(std::string_view text);

// readReply() that logs a failure and answers an absent value for it. The log
// shows the reply's text only around where reading stopped: a reply may be
// megabytes long and hold private messages.
kit::Value JSONValue(std::string_view text);

}
