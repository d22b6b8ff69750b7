#pragma once

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Style.h"
#include "kit/ui/StyledFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {

class StyleSheet;
class StyledElement;
class StyledImageNode;
class StyledNode;
class StyledPainter;
class TextMeasurer;

// Lays a chain of styled nodes out in a width, with a base font, the text
// measurer and the style sheet:
// - text flows in lines, breaking at blanks (which the break swallows) and
//   inside a word only when the word alone is wider than the line;
// - a line break node ends the line; on an empty line it makes an empty
//   line, except right at the start or end of a block;
// - block elements start and end lines; a block with a style gets a box,
//   its content inset by the style's padding, margins, insets and borders;
// - bold and link elements take the bold font, italic ones the italic font,
//   links the link colour; a style's text element sets font and colour;
// - pictures sit on the baseline in their box (a side of 0 takes the
//   picture's size), scaled down to the width when wider.
// Nothing is copied out of the nodes: text frames are byte spans.
class StyledLayout {
public:
    struct Options {
        // <= 0: lines never wrap.
        double width = 0;
        Font font = Font::system(14);
        Color textColor = Color::black();
        // The shared ones when null.
        const TextMeasurer* measurer = nullptr;
        const StyleSheet* styleSheet = nullptr;
        // Presenters with other units than points (a terminal) change these.
        // The style an element is laid out with; by default its own style,
        // else the sheet's style of its class name.
        std::function<std::shared_ptr<const Style>(const StyledElement&)> styleFor;
        // The size of a picture's content box, given the room the line has;
        // by default the node's.
        std::function<std::optional<Size>(const StyledImageNode&, double room)> imageSize;
        // Text set after an element's content, in its last run's style.
        std::function<std::string(const StyledElement&)> suffix;
    };

    explicit StyledLayout(Options options);
    StyledLayout(const StyledLayout&) = delete;
    StyledLayout& operator=(const StyledLayout&) = delete;

    // Lays out the chain from `first` (once).
    void layout(const StyledNode* first);

    const Options& options() const { return options_; }
    const std::vector<StyledFrame>& frames() const { return frames_; }
    const std::vector<StyledLine>& lines() const { return lines_; }
    // Exact, not rounded.
    double height() const { return height_; }
    // Pictures with a URL and no image, in order, each once.
    const std::vector<StyledImageNode*>& invalidImages() const { return invalidImages_; }

    std::string_view text(const StyledFrame& frame) const;
    const Font& font(const StyledFrame& frame) const;
    const Color& color(const StyledFrame& frame) const;
    // A box's or picture's style, or null.
    const Style* style(const StyledFrame& frame) const;
    // A picture's content box inside its style.
    Rect imageContent(const StyledFrame& frame) const;

    // The text or picture frame at a point, else the innermost box there, else null.
    const StyledFrame* hitTest(Point point) const;
    // The first frame that shows the node or something inside it.
    const StyledFrame* frameForNode(const StyledNode& node) const;

    // Hands every frame to the painter, moved by `origin`.
    void draw(Point origin, StyledPainter& painter) const;

private:
    struct RunStyle {
        Font font;
        Color color;
        double ascent = 0;
        double descent = 0;
        // Advances of ASCII characters as the measurer gives them, asked
        // once each (negative: not yet asked).
        std::array<double, 128> ascii;
    };
    struct Block {
        std::int64_t boxFrame = -1;
        double left = 0;
        double right = 0;
        double bottomInset = 0;
        double rightInset = 0;
        double widest = 0;
    };

    void enter(const StyledElement& element);
    void exit(const StyledElement& element);
    void placeText(const StyledNode& node, std::string_view text, std::uint16_t run, bool synthetic, std::uint32_t base);
    void placeImage(const StyledImageNode& node);
    void lineBreak();
    void endLine(bool makeEmpty = false);
    void addRun(const StyledNode& node, std::uint32_t from, std::uint32_t to, double width, std::uint16_t run, bool synthetic);
    void noteLineContent(double ascent, double descent);
    // The character at `offset` (not ASCII) and the advance the run gives it.
    double advance(RunStyle& run, std::string_view text, std::size_t offset, char32_t* cp, std::size_t* length) const;

    std::shared_ptr<const Style> styleOf(const StyledElement& element);
    std::uint16_t runStyle(const Font& font, const Color& color);
    std::uint16_t boxStyle(std::shared_ptr<const Style> style);
    double right() const { return blocks_.back().right; }
    double left() const { return blocks_.back().left; }

    Options options_;
    // While laying out.
    const TextMeasurer* measurer_ = nullptr;
    const StyleSheet* sheet_ = nullptr;

    std::vector<StyledFrame> frames_;
    std::vector<StyledLine> lines_;
    struct RunKey {
        Font font;
        Color color;
        bool operator==(const RunKey& o) const;
    };
    struct RunKeyHash {
        std::size_t operator()(const RunKey& key) const;
    };

    // Markup may set a colour on every word: styles are found by hashing.
    std::vector<RunStyle> runs_;
    std::unordered_map<RunKey, std::uint16_t, RunKeyHash> runIndex_;
    std::vector<std::shared_ptr<const Style>> boxStyles_;
    std::unordered_map<const Style*, std::uint16_t> boxIndex_;
    std::unordered_map<std::string, std::shared_ptr<const Style>> classStyles_;
    std::vector<StyledImageNode*> invalidImages_;
    // Additions (suffixes) that frames point into.
    std::string buffer_;
    double height_ = 0;

    // Laying out.
    std::vector<Block> blocks_;
    std::vector<std::uint16_t> runStack_;
    double y_ = 0;
    double x_ = 0;
    std::size_t lineStart_ = 0;
    double lineAscent_ = 0;
    double lineDescent_ = 0;
    bool lineHasContent_ = false;
    // A line break on an empty line here makes no empty line.
    bool absorbBreak_ = true;
};

}
