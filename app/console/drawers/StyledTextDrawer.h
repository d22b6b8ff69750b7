#pragma once

#include "console/text/StyledTextLines.h"

#include "kit/image/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class StyledNode;
class StyledText;
class StyledTextLabel;
class TableView;
}

namespace console {

class RenderContext;

// The drawer of styled-text labels (post bodies, likes, messages): their
// text as StyledTextLines draws it, inside the label's inset, each link,
// button and picture that opens something numbered. Following a number
// taps the node in its row as a finger would, so the table opens it and
// the screen's row handler sees launchingURL. A picture that has arrived
// is drawn in its box as the terminal draws pictures (PictureModes), its
// canvas made on the image loader's workers at the size shown.
class StyledTextDrawer {
public:
    static void install();

    // How the pictures of a text are shown in this frame: drawn where the
    // terminal draws pictures and they are not turned off, a third of the
    // window high at most.
    static StyledTextLines::Pictures pictures(const RenderContext& context);
    // The rows that draw `image` in its box, once its canvas is made (on the
    // workers, at the size shown); nothing until then.
    static std::optional<std::vector<TextLine>> pictureRows(const StyledTextLines::PictureBox& box, const kit::Image& image);
    // The pixels a picture is decoded at for a box of `cells`.
    static kit::ImageBox pixelsOf(StyledTextLines::Cells cells);
    // The rows of a box whose picture the console fetches itself (a web
    // page's, by the box's address): the picture once it has come, else its
    // placeholder, which asks for it when it shows.
    static std::vector<TextLine> fetchedRows(const StyledTextLines::PictureBox& box);

    // Taps `node` of `text` where `label` draws it; `list` is the frame's
    // list, for a label in a cell the list has not made. Answers why it could
    // not, or nothing.
    static std::string tap(const std::shared_ptr<kit::StyledTextLabel>& label, const std::shared_ptr<kit::StyledText>& text,
        const kit::StyledNode& node, const std::shared_ptr<kit::TableView>& list);
};

}
