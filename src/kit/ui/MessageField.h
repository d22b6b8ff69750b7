#pragma once

#include "kit/base/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// One header field of the message composer. A subject field's text titles
// the composer; a recipient field holds names separated by ";".
class MessageField : public Object {
public:
    enum class Kind { Text, Subject, Recipients };

    MessageField(Kind kind, std::string title, bool required);
    static std::shared_ptr<MessageField> text(std::string title, bool required = false);
    static std::shared_ptr<MessageField> subject(std::string title, bool required = false);
    static std::shared_ptr<MessageField> recipients(std::string title, bool required = false);

    Kind kind() const { return kind_; }
    const std::string& title() const { return title_; }
    bool isRequired() const { return required_; }
    // The initial text before the composer shows it; after a send, the text
    // as typed.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }

    // The names of a text split on ";", trimmed, the empty ones left out.
    static std::vector<std::string> splitRecipients(const std::string& text);
    std::vector<std::string> recipients() const { return splitRecipients(text_); }
    // Whether `text` counts as a value here: a recipient field needs a name,
    // any other field a character that is not white space.
    bool holdsValue(const std::string& text) const;

private:
    Kind kind_;
    std::string title_;
    bool required_;
    std::string text_;
    std::string placeholder_;
};

}
