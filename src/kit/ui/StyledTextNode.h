#pragma once

#include "kit/ui/StyledNode.h"

#include <string>

namespace kit {

// A run of text, kept as it came: blanks are neither trimmed nor collapsed.
class StyledTextNode : public StyledNode {
public:
    explicit StyledTextNode(std::string text)
        : StyledNode(Kind::Text)
        , text_(std::move(text))
    {
    }

    const std::string& text() const { return text_; }

    void appendHTML(std::string& out) const override;

protected:
    void appendOwnText(std::string& out) const override { out += text_; }

private:
    std::string text_;
};

}
