#include "console/terminal/TerminalAnswerReader.h"

namespace console {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;

bool isPrintableAscii(unsigned char c)
{
    return c >= 0x20 && c <= 0x7e;
}

}

bool TerminalAnswerReader::startsAnswer() const
{
    return state_ == State::Escape || state_ == State::CsiStart || state_ == State::ApcStart;
}

bool TerminalAnswerReader::inAnswer() const
{
    return state_ == State::CsiBody || state_ == State::ApcBody || state_ == State::ApcEscape;
}

std::optional<double> TerminalAnswerReader::deadline() const
{
    if (!startsAnswer())
        return std::nullopt;
    return heldSince_ + kEscapeWait;
}

std::string TerminalAnswerReader::expire(double now)
{
    if (!startsAnswer() || now < heldSince_ + kEscapeWait)
        return {};
    std::string keys = std::move(held_);
    held_.clear();
    state_ = State::Ground;
    return keys;
}

bool TerminalAnswerReader::finishes(std::string_view bytes) const
{
    TerminalAnswerReader trial = *this;
    Read ignored;
    for (const char c : bytes) {
        const Step result = trial.step(static_cast<unsigned char>(c), ignored);
        if (result != Step::Going)
            return result == Step::Finished;
    }
    return false;
}

TerminalAnswerReader::Read TerminalAnswerReader::read(std::string_view bytes, double now)
{
    Read out;
    out.keys = expire(now);
    if (inAnswer() && now - lastRead_ > kAnswerGap && !finishes(bytes)) {
        // An answer cut short long ago: what comes now is typed.
        held_.clear();
        state_ = State::Ground;
    }
    lastRead_ = now;
    now_ = now;
    for (const char c : bytes)
        step(static_cast<unsigned char>(c), out);
    return out;
}

void TerminalAnswerReader::restart(unsigned char byte, Read& out)
{
    held_.clear();
    state_ = State::Ground;
    step(byte, out);
}

TerminalAnswerReader::Step TerminalAnswerReader::step(unsigned char byte, Read& out)
{
    // The introducers of an answer, one byte at a time.
    auto advance = [&](unsigned char expected, State next) {
        if (byte != expected)
            return false;
        held_ += static_cast<char>(byte);
        state_ = next;
        return true;
    };
    auto finish = [&](Answer::Kind kind) {
        out.answers.push_back({ kind, held_.substr(3) });
        held_.clear();
        state_ = State::Ground;
        return Step::Finished;
    };
    switch (state_) {
    case State::Ground:
        if (byte == kEsc) {
            held_.assign(1, static_cast<char>(kEsc));
            heldSince_ = now_;
            state_ = State::Escape;
        } else {
            out.keys += static_cast<char>(byte);
        }
        return Step::Going;
    case State::Escape:
        if (advance('[', State::CsiStart) || advance('_', State::ApcStart))
            return Step::Going;
        break;
    case State::CsiStart:
        if (advance('?', State::CsiBody))
            return Step::Going;
        break;
    case State::ApcStart:
        if (advance('G', State::ApcBody))
            return Step::Going;
        break;
    case State::CsiBody:
        if (byte >= 0x20 && byte <= 0x3f && held_.size() < kMaxAnswer) {
            held_ += static_cast<char>(byte);
            return Step::Going;
        }
        if (byte >= 0x40 && byte <= 0x7e)
            return finish(byte == 'c' ? Answer::Kind::Attributes : Answer::Kind::Other);
        restart(byte, out);
        return Step::Cut;
    case State::ApcBody:
        if (isPrintableAscii(byte) && held_.size() < kMaxAnswer) {
            held_ += static_cast<char>(byte);
            return Step::Going;
        }
        if (byte == kEsc) {
            state_ = State::ApcEscape;
            return Step::Going;
        }
        if (byte == kBel)
            return finish(Answer::Kind::Graphics);
        restart(byte, out);
        return Step::Cut;
    case State::ApcEscape:
        if (byte == '\\')
            return finish(Answer::Kind::Graphics);
        // The ESC starts something new: a key, or the next answer.
        restart(kEsc, out);
        step(byte, out);
        return Step::Cut;
    }
    // Not an answer after all but a key's own sequence (an arrow, Alt and a
    // letter): all of it goes to the keys.
    out.keys += held_;
    restart(byte, out);
    return Step::Going;
}

}
