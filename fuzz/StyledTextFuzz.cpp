/*
 * Feeds arbitrary bytes as a post body through the styled-text parser, then checks the one
 * resulting tree three ways: laid out as frames at two widths, as plain terminal lines and as
 * terminal lines with picture boxes. Parser options are set before parseXHTML and the tree is
 * taken only after it. Any output outside its bounds calls abort, which the fuzzer reports as a
 * failure.
 */
#include "console/text/StyledTextLines.h"
#include "styledtext/LKStyledTextParser.h"

#include "kit/base/Json.h"
#include "kit/ui/StyledLayout.h"
#include "kit/ui/StyledTextNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Post bodies come from every user of every forum: whatever the bytes, the
// parser and the layout must end, keep every frame inside the node it
// shows and inside the width, and the terminal's lines inside their columns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so the JSON is parsed once across all runs; it gives the parser one image entry.
    static const kit::Value images = *kit::Json::parse(R"([{"img": "http://f.example/a.jpg", "tmb": "http://f.example/t.jpg"}])");
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    cq::LKStyledTextParser parser;
    // The input length's parity picks the line-break mode, so both modes get exercised without
    // spending input bytes on a flag.
    parser.setParseLineBreaks(size % 2 == 0);
    parser.setParseURLs(true);
    parser.setSeed(3);
    parser.setCQImages(images);
    parser.setViglinkSubID("S");
    parser.setViglinkAPIKey("K");
    parser.setForumURL("https://forum.example.com");
    parser.parseXHTML(body);
    const kit::StyledTree tree = parser.takeTree();

    // The second width is narrow enough to force wrapping in most text.
    for (double width : { 290.0, 37.0 }) {
        kit::StyledLayout::Options options;
        options.width = width;
        options.font = kit::Font::system(14);
        kit::StyledLayout layout(options);
        layout.layout(tree.first());
        const auto& frames = layout.frames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& f = frames[i];
            if (f.x < -0.01 || f.x + f.width > width + 0.01 || f.height < 0) std::abort();
            // A box's descendants follow it in the list, so a box at index 3 with 2 descendants
            // needs at least 6 frames.
            if (f.kind == kit::StyledFrame::Kind::Box && i + f.descendants >= frames.size()) std::abort();
            if (f.kind == kit::StyledFrame::Kind::Text && !f.synthetic) {
                const auto& text = static_cast<const kit::StyledTextNode*>(f.node)->text();
                if (std::size_t(f.offset) + f.length > text.size()) std::abort();
            }
        }
        layout.hitTest({ width / 2, 20 });
    }

    int next = 0;
    // The callback gives each node it is handed the next number: 1, 2, 3 and so on.
    for (const auto& line : console::StyledTextLines::lines(tree.first(), 40, [&](const kit::StyledNode&) { return ++next; }))
        if (line.width() > 40) std::abort();
    // Pictures in boxes, as a terminal that draws them shows them.
    console::StyledTextLines::Pictures pictures;
    pictures.drawn = true;
    pictures.pointsPerColumn = 4;
    const auto laid = console::StyledTextLines::layOut(tree.first(), 40, {}, pictures);
    for (const auto& line : laid.lines)
        if (line.width() > 40) std::abort();
    for (const auto& box : laid.boxes)
        if (box.column + box.columns > 40 || box.rows > pictures.maxRows || box.line + box.rows >= static_cast<int>(laid.lines.size())) std::abort();
    return 0;
}
