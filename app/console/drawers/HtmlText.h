#pragma once

#include "console/frame/RenderContext.h"
#include "console/text/StyledTextLines.h"
#include "console/text/TextLine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class WebView;
}

namespace console {

// A web page read as text: paragraphs of runs, each run plain, bold or
// italic, and possibly a link; each line of a <pre> is a paragraph that
// keeps its blanks. Scripts, styles and forms are left out.
class HtmlText {
public:
    struct Run {
        std::string text;
        std::string href; // absolute, or empty
        bool bold = false;
        bool italic = false;
        // From <pre>: blanks kept, lines cut rather than wrapped at words.
        bool preformatted = false;
        // A picture, which `text` names: its address, and the size the page
        // gives it (0 where it gives none).
        std::string picture {};
        std::string pictureName {};
        double pictureWidth = 0;
        double pictureHeight = 0;
    };
    using Paragraph = std::vector<Run>;

    // Relative links are made absolute against `baseURL`.
    static HtmlText parse(std::string_view html, const std::string& baseURL);
    static HtmlText plain(std::string_view text);

    const std::string& title() const { return title_; }
    const std::vector<Paragraph>& paragraphs() const { return paragraphs_; }

    // Wrapped to `width` columns; each link's text is followed by its number
    // ("Help[2]"), which the context hands out. Where `pictures` are drawn a
    // picture large enough gets a box on lines of its own, with its name
    // (and a link's number) under it; `boxes` receives where they are.
    std::vector<TextLine> render(int width, RenderContext& context, const std::weak_ptr<kit::WebView>& page,
        const StyledTextLines::Pictures& pictures = {}, std::vector<StyledTextLines::PictureBox>* boxes = nullptr) const;

    // `href` against `base` by the rules of the web (RFC 3986); a page's
    // <base> takes the place of its address. Fragments alone give "".
    static std::string resolve(const std::string& base, const std::string& href);

private:
    std::string title_;
    std::vector<Paragraph> paragraphs_;
};

}
