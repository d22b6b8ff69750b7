/*
 * Builds the questions sent at start and turns the terminal's answers into three flags. take()
 * sets kitty when the graphics answer carries our id and OK. On the attributes answer it marks the
 * query complete and sets sixels when a parameter is 4. read() runs one buffer through a fresh
 * reader and query, and returns the flags with the keys that answered nothing.
 */
#include "console/terminal/TerminalQuery.h"

namespace console {

namespace {

// A one-pixel picture kitty is asked to check, not keep; its id is ours.
constexpr std::string_view kKittyQuestion = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kAttributesQuestion = "\x1b[c";

}

std::string TerminalQuery::questions()
{
    // The attributes question goes last, so its answer closes the query after any graphics answer.
    return std::string(kKittyQuestion) + std::string(kAttributesQuestion);
}

bool TerminalQuery::take(const TerminalAnswerReader::Answer& answer)
{
    using Kind = TerminalAnswerReader::Answer::Kind;
    if (complete_)
        return false;
    // These are the flags before this answer, so the result reports only a change.
    const bool kitty = kitty_;
    const bool sixels = sixels_;
    if (answer.kind == Kind::Graphics && answer.body == "i=31;OK")
        kitty_ = true;
    if (answer.kind == Kind::Attributes) {
        complete_ = true;
        std::string_view params = answer.body;
        while (!params.empty()) {
            const auto semicolon = params.find(';');
            // Each parameter is compared whole: in "62;4;22" the middle "4" sets sixels, while
            // "14" or "40" would not.
            if (params.substr(0, semicolon) == "4")
                sixels_ = true;
            params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
        }
    }
    return kitty_ != kitty || sixels_ != sixels;
}

TerminalQuery::Reading TerminalQuery::read(std::string_view bytes)
{
    TerminalAnswerReader reader;
    auto read = reader.read(bytes, 0);
    TerminalQuery query;
    for (const auto& answer : read.answers)
        query.take(answer);
    auto late = reader.expire(1);
    for (auto& key : late.keys)
        read.keys.push_back(key);
    return { query.kitty(), query.sixels(), query.complete(), std::move(read.keys) };
}

}
