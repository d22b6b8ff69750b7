/*
 * Describes one header field: its kind, title, required flag, text and placeholder.
 * splitRecipients cuts a text into names at ";" and trims blanks. holdsValue uses it for recipient
 * fields, and uses a non-blank check for the other kinds.
 */
#include "kit/ui/MessageField.h"

#include <algorithm>

namespace kit {

namespace {

    // Space, tab, newline, carriage return, form feed and vertical tab are all blank.
    bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    bool hasNonBlank(const std::string& text)
    {
        return std::any_of(text.begin(), text.end(), [](char c) { return !isBlank(c); });
    }

}

MessageField::MessageField(Kind kind, std::string title, bool required)
    : kind_(kind)
    , title_(std::move(title))
    , required_(required)
{
}

std::shared_ptr<MessageField> MessageField::text(std::string title, bool required)
{
    return std::make_shared<MessageField>(Kind::Text, std::move(title), required);
}

std::shared_ptr<MessageField> MessageField::subject(std::string title, bool required)
{
    return std::make_shared<MessageField>(Kind::Subject, std::move(title), required);
}

std::shared_ptr<MessageField> MessageField::recipients(std::string title, bool required)
{
    return std::make_shared<MessageField>(Kind::Recipients, std::move(title), required);
}

std::vector<std::string> MessageField::splitRecipients(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test uses <= so that the segment after the last ";" is read; start then becomes size + 1
    // and the loop ends. For example, "a; ;b" gives "a" and "b", and an empty text gives no names.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::size_t a = start;
        std::size_t b = end;
        while (a < b && isBlank(text[a])) ++a;
        while (b > a && isBlank(text[b - 1])) --b;
        if (b > a) out.push_back(text.substr(a, b - a));
        start = end + 1;
    }
    return out;
}

bool MessageField::holdsValue(const std::string& text) const
{
    // A recipient text of only ";" and spaces holds no value.
    return kind_ == Kind::Recipients ? !splitRecipients(text).empty() : hasNonBlank(text);
}

}
