/*
 * Turns HTML into paragraphs of styled runs, and turns those paragraphs into lines wrapped to a
 * width. parse hands the bytes to libxml2's forgiving HTML parser, and Builder walks the resulting
 * tree depth-first. It passes the inherited link, bold and italic down by value, and keeps shared
 * state on whether a paragraph is open, whether a blank is pending and how deep it is inside
 * <pre>. parse then squeezes out repeated empty paragraphs; plain is its fallback when libxml2
 * gives no document. render numbers links through the RenderContext and can reserve boxed lines
 * for pictures.
 */
#include "console/drawers/HtmlText.h"

#include "console/text/CellMeasurer.h"
#include "console/text/Lines.h"
#include "kit/base/URL.h"


#include <libxml/HTMLparser.h>

#include <cstring>

namespace console {

namespace {

// Deleter that lets a unique_ptr free the libxml2 document on every return path of parse.
struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Case-insensitive match of the element's tag against any of the names, so <P> and <p> count
// alike.
bool named(const xmlNode* node, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(n)) == 0)
            return true;
    return false;
}

// Copies the attribute out of libxml2's buffer and frees that buffer; a missing attribute and an
// empty one both give "".
std::string attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

class Builder {
public:
    explicit Builder(std::string base)
        : base_(std::move(base))
    {
    }

    std::vector<HtmlText::Paragraph> paragraphs;
    std::string title;

    // Visits `node` and each following sibling, recursing into children. Link and style travel as
    // arguments, so they revert on their own when an element closes; the paragraph and blank state
    // lives in members and carries across elements.
    void walk(const xmlNode* node, const std::string& href, bool bold, bool italic)
    {
        for (const xmlNode* n = node; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                // A text node with no content is treated as empty text.
                const char* content = reinterpret_cast<const char*>(n->content ? n->content : reinterpret_cast<const xmlChar*>(""));
                if (pre_ > 0)
                    preformatted(content, href, bold, italic);
                else
                    text(content, href, bold, italic);
                continue;
            }
            if (n->type != XML_ELEMENT_NODE)
                continue;
            // These elements' children are never walked, so scripts and form options leave no
            // text; from <head> only the title and <base> are read.
            if (named(n, { "script", "style", "noscript", "head", "select", "option", "textarea" })) {
                if (named(n, { "head" }))
                    readHead(n->children);
                continue;
            }
            if (named(n, { "br" })) {
                breakParagraph(true);
                continue;
            }
            if (named(n, { "img" })) {
                // A picture without words is named by its file, as in a thread.
                const std::string alt = attribute(n, "alt");
                // A pixel across (a spacer, a counter) is no picture to a reader.
                const bool speck = attribute(n, "width") == "1" || attribute(n, "height") == "1" || attribute(n, "width") == "0" || attribute(n, "height") == "0";
                const std::string source = attribute(n, "src");
                if (!alt.empty())
                    picture(n, "[" + alt + "]", alt, href, bold, italic);
                else if (!speck && !source.empty()) {
                    // A script's address names no picture.
                    const std::string file = lines::fileName(source);
                    // When the address yields no file name, the picture is shown as the bare
                    // "[image]".
                    picture(n, file.empty() ? "[image]" : "[image: " + file + "]", file, href, bold, italic);
                }
                continue;
            }
            // Block elements break the paragraph both before and after their content, so text on
            // either side never joins theirs.
            const bool block = named(n, { "p", "div", "li", "ul", "ol", "table", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                "blockquote", "pre", "section", "article", "header", "footer", "nav", "form", "dl", "dt", "dd", "hr", "body" });
            if (block)
                breakParagraph(false);
            // The bullet goes in as an unlinked run; its trailing blank survives because `out` is
            // no longer empty when the blank arrives.
            if (named(n, { "li" }))
                text("* ", {}, bold, italic);
            std::string link = href;
            // An <a> without href keeps any link it sits inside.
            if (named(n, { "a" })) {
                const std::string target = attribute(n, "href");
                if (!target.empty())
                    link = HtmlText::resolve(base_, target);
            }
            const bool strong = bold || named(n, { "b", "strong", "h1", "h2", "h3", "h4", "h5", "h6", "th" });
            const bool em = italic || named(n, { "i", "em" });
            const bool pre = named(n, { "pre" });
            // A counter rather than a flag, so a <pre> nested inside another does not end
            // preformatting early. preStart_ lets the first text node drop the newline that
            // follows the opening tag.
            if (pre) {
                ++pre_;
                preStart_ = true;
            }
            walk(n->children, link, strong, em);
            if (pre)
                --pre_;
            // Adds a blank after each table cell, so the words of neighbouring cells do not run
            // together.
            if (named(n, { "td", "th" }))
                text(" ", {}, false, false);
            if (block)
                breakParagraph(false);
        }
    }

private:
    // The title, and the base that the page's own links resolve against.
    void readHead(const xmlNode* node)
    {
        for (const xmlNode* n = node; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            // Only the title's first child text is read, collapsed to single blanks; a later
            // <title> overwrites an earlier one.
            if (named(n, { "title" }) && n->children && n->children->content)
                title = collapse(reinterpret_cast<const char*>(n->children->content));
            // Only the first <base> with a non-empty href counts. It is resolved against the
            // document's address and replaces it for every later link.
            if (named(n, { "base" }) && !baseSet_) {
                const std::string href = attribute(n, "href");
                if (!href.empty()) {
                    base_ = HtmlText::resolve(base_, href);
                    baseSet_ = true;
                }
            }
        }
    }

    // Runs of white space become one blank, and leading and trailing ones are dropped: "  a \n b "
    // gives "a b".
    static std::string collapse(std::string_view raw)
    {
        std::string out;
        bool blank = false;
        for (char c : raw) {
            if (isBlank(c)) {
                blank = true;
                continue;
            }
            if (blank && !out.empty())
                out += ' ';
            blank = false;
            out += c;
        }
        return out;
    }

    // A picture is a run of its own, named by `words`.
    void picture(const xmlNode* node, const std::string& words, const std::string& name, const std::string& href, bool bold, bool italic)
    {
        // Records the last run and its length before adding the words, so the code below can tell
        // whether text() merged them into that run.
        const bool wasOpen = open_;
        const std::size_t runsBefore = wasOpen ? paragraphs.back().size() : 0;
        const std::size_t lengthBefore = runsBefore > 0 ? paragraphs.back().back().text.size() : 0;
        text(words, href, bold, italic);
        if (!open_)
            return;
        auto& runs = paragraphs.back();
        // Example: the last run is "see " (4 characters), and text() appends "[cat]" to it;
        // substr(4) moves "[cat]" into a new run, and "see " is cut back to its old length.
        if (wasOpen && runs.size() == runsBefore) {
            // It joined the text before it: it goes on its own.
            std::string added = runs.back().text.substr(lengthBefore);
            runs.back().text.resize(lengthBefore);
            HtmlText::Run own;
            own.text = std::move(added);
            own.href = href;
            own.bold = bold;
            own.italic = italic;
            runs.push_back(std::move(own));
        }
        auto& own = runs.back();
        // A non-empty address marks the run as a picture, which stops text() from merging later
        // words into it. A missing src resolves to "", which leaves the run open to merging.
        own.picture = HtmlText::resolve(base_, attribute(node, "src"));
        own.pictureName = name;
        own.pictureWidth = size(attribute(node, "width"));
        own.pictureHeight = size(attribute(node, "height"));
    }

    // "320", "320px": the number it starts with; 0 for anything else.
    static double size(const std::string& text)
    {
        double value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 6; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    }

    // pendingBlank_ persists between calls, so a blank ending one text node and another starting
    // the next still make one space. At a paragraph's start, "  Hello   world " becomes "Hello
    // world "; breakParagraph later trims the trailing blank.
    void text(std::string_view raw, const std::string& href, bool bold, bool italic)
    {
        // White space collapses to one blank, none at a paragraph's start.
        std::string out;
        for (char c : raw) {
            if (isBlank(c)) {
                if (!pendingBlank_ && (!out.empty() || !atStart()))
                    out += ' ';
                pendingBlank_ = true;
                continue;
            }
            pendingBlank_ = false;
            out += c;
        }
        // Text that was only blanks opens no paragraph.
        if (out.empty())
            return;
        if (!open_) {
            paragraphs.emplace_back();
            open_ = true;
        }
        auto& runs = paragraphs.back();
        // Joins the previous run when link and style match and that run is not a picture;
        // otherwise starts a new run.
        if (!runs.empty() && runs.back().href == href && runs.back().bold == bold && runs.back().italic == italic && runs.back().picture.empty())
            runs.back().text += out;
        else
            runs.push_back({ std::move(out), href, bold, italic });
    }

    // Text of a <pre>: every line a paragraph of its own, blanks kept; a
    // line break right after the opening tag does not count.
    void preformatted(std::string_view raw, const std::string& href, bool bold, bool italic)
    {
        std::size_t start = 0;
        // Only the first text node after the <pre> tag may drop its newline; preStart_ is cleared
        // right away.
        if (preStart_ && !raw.empty() && raw.front() == '\n')
            start = 1;
        preStart_ = false;
        for (;;) {
            const std::size_t end = raw.find('\n', start);
            std::string line;
            for (char c : raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)) {
                // A tab pads to the next multiple of 8: after "ab" it adds 6 spaces, bringing the
                // line to 8.
                if (c == '\t')
                    line.append(8 - line.size() % 8, ' ');
                else if (c != '\r')
                    line += c;
            }
            if (!line.empty()) {
                if (!open_) {
                    paragraphs.emplace_back();
                    open_ = true;
                }
                // The trailing true sets the run's preformatted flag, which render uses to slice
                // the line instead of wrapping it.
                paragraphs.back().push_back({ std::move(line), href, bold, italic, true });
            }
            if (end == std::string_view::npos)
                break;
            // A line without text is an empty line.
            if (!open_)
                paragraphs.emplace_back();
            open_ = false;
            start = end + 1;
        }
    }

    bool atStart() const { return !open_ || paragraphs.back().empty(); }

    // A <br> with no open paragraph leaves an empty paragraph; a block boundary does not. Only the
    // last run's trailing blanks are trimmed, and the pending blank is set so the next text starts
    // without one.
    void breakParagraph(bool hard)
    {
        if (open_) {
            auto& runs = paragraphs.back();
            while (!runs.empty() && !runs.back().text.empty() && runs.back().text.back() == ' ')
                runs.back().text.pop_back();
        } else if (hard) {
            // A line break on its own leaves an empty line.
            paragraphs.emplace_back();
        }
        open_ = false;
        pendingBlank_ = true;
    }

    // Starts as the document's address; a <base> in the head replaces it once.
    std::string base_;
    bool baseSet_ = false;
    // True while paragraphs.back() still accepts text.
    bool open_ = false;
    // Starts true, so white space at the very start of the document is dropped.
    bool pendingBlank_ = true;
    int pre_ = 0;
    bool preStart_ = false;
};

}

// Empty input gives no title and no paragraphs. Otherwise the parser recovers from broken markup,
// reports nothing and fetches nothing over the network.
HtmlText HtmlText::parse(std::string_view html, const std::string& baseURL)
{
    HtmlText out;
    if (html.empty())
        return out;
    std::unique_ptr<xmlDoc, XmlDocFree> doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), baseURL.c_str(), "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    // When libxml2 gives no document at all, the input is shown line by line as plain text.
    if (!doc)
        return plain(html);
    Builder builder(baseURL);
    builder.walk(xmlDocGetRootElement(doc.get()), {}, false, false);
    out.title_ = std::move(builder.title);
    out.paragraphs_ = std::move(builder.paragraphs);
    // Empty paragraphs from several breaks in a row count once.
    std::vector<Paragraph> kept;
    for (auto& p : out.paragraphs_) {
        if (p.empty() && (kept.empty() || kept.back().empty()))
            continue;
        kept.push_back(std::move(p));
    }
    while (!kept.empty() && kept.back().empty())
        kept.pop_back();
    out.paragraphs_ = std::move(kept);
    return out;
}

// One paragraph per newline-separated line, each holding one plain, unlinked run; an empty line
// gives an empty paragraph. "a\n" gives "a" and then an empty paragraph, and "" gives a single
// empty paragraph. Carriage returns are kept in the text.
HtmlText HtmlText::plain(std::string_view text)
{
    HtmlText out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        Paragraph p;
        if (end > start)
            p.push_back({ std::string(text.substr(start, end - start)), {}, false, false });
        out.paragraphs_.push_back(std::move(p));
        start = end + 1;
    }
    return out;
}

// An empty or fragment-only href gives "". An href that parses as a URL by itself is returned
// unchanged. Otherwise it is resolved against the base, and the href is returned as it stands if
// that fails.
std::string HtmlText::resolve(const std::string& base, const std::string& href)
{
    if (href.empty() || href.front() == '#')
        return {};
    if (kit::URL::parse(href))
        return href;
    return kit::URL::resolve(base, href).value_or(href);
}

std::vector<TextLine> HtmlText::render(int width, RenderContext& context, const std::weak_ptr<kit::WebView>& page,
    const StyledTextLines::Pictures& pictures, std::vector<StyledTextLines::PictureBox>* boxes) const
{
    std::vector<TextLine> lines;
    if (width < 1)
        width = 1;
    for (const auto& paragraph : paragraphs_) {
        // A paragraph counts as preformatted when its first run is, as every line of a <pre> is
        // its own paragraph.
        if (!paragraph.empty() && paragraph.front().preformatted) {
            // As it stands, cut into pieces of the width.
            TextLine whole;
            for (const auto& run : paragraph) {
                TextAttr attr;
                attr.bold = run.bold;
                attr.italic = run.italic;
                attr.underline = !run.href.empty();
                whole.append(run.text, attr);
                if (!run.href.empty())
                    if (int n = context.addLink(run.href, page))
                        whole.append("[" + std::to_string(n) + "]");
            }
            // Slices the built line every `width` columns: a 25-column line at width 10 gives
            // three lines, starting at columns 0, 10 and 20.
            for (int from = 0, w = whole.width(); from < w; from += width)
                lines.push_back(whole.slice(from, width));
            continue;
        }
        // Words with their looks; a link's number follows its last word.
        struct Word {
            std::string text;
            TextAttr attr;
            bool blankBefore;
            // A picture drawn in a box, with its cells and the line under it.
            const Run* picture = nullptr;
            StyledTextLines::Cells cells {};
            TextLine caption {};
        };
        std::vector<Word> words;
        // A blank at the end of one run separates it from the next.
        bool blank = false;
        for (const auto& run : paragraph) {
            TextAttr attr;
            attr.bold = run.bold;
            attr.italic = run.italic;
            attr.underline = !run.href.empty();
            // A picture gets a box only when the caller passed `boxes` and pictureCells finds it
            // large enough. Otherwise its run falls through and its "[name]" text wraps like any
            // other word.
            if (!run.picture.empty() && boxes)
                if (const auto cells = StyledTextLines::pictureCells({ run.pictureWidth, run.pictureHeight }, width, pictures)) {
                    const int n = run.href.empty() ? 0 : context.addLink(run.href, page);
                    // A link number of 0 means the caption gets no "[n] " prefix.
                    TextLine caption(n ? "[" + std::to_string(n) + "] " : std::string());
                    caption.append(run.pictureName, TextAttr::faint());
                    words.push_back({ {}, attr, false, &run, *cells, std::move(caption) });
                    blank = false;
                    continue;
                }
            std::size_t i = 0;
            while (i < run.text.size()) {
                if (run.text[i] == ' ') {
                    blank = true;
                    ++i;
                    continue;
                }
                std::size_t j = run.text.find(' ', i);
                if (j == std::string::npos)
                    j = run.text.size();
                // The paragraph's first word never gets a blank before it, even after leading
                // blanks.
                words.push_back({ run.text.substr(i, j - i), attr, blank && !words.empty() });
                blank = false;
                i = j;
            }
            // The number word has no blank before it, so it sticks to the link's last word, as in
            // "Help[2]".
            if (!run.href.empty() && !words.empty()) {
                if (int n = context.addLink(run.href, page))
                    words.push_back({ "[" + std::to_string(n) + "]", TextAttr {}, false });
            }
        }
        // A paragraph with no words still takes up one empty line.
        if (words.empty()) {
            lines.emplace_back();
            continue;
        }
        TextLine line;
        for (const auto& w : words) {
            if (w.picture) {
                // On lines of its own, its name in its box until it is drawn.
                if (!line.empty()) {
                    lines.push_back(line);
                    line = TextLine();
                }
                // The box records the index of its first placeholder line and its size in cells,
                // so the picture can later be drawn over those lines.
                boxes->push_back({ nullptr, w.picture->picture, w.picture->pictureName, static_cast<int>(lines.size()), 0, w.cells.columns, w.cells.rows });
                for (auto& row : StyledTextLines::placeholder(w.cells, w.picture->pictureName, false))
                    lines.push_back(std::move(row));
                lines.push_back(w.caption.clipped(width));
                continue;
            }
            const int ww = TextLine::columns(w.text);
            // One extra column goes to the separating blank when the line already holds text. At
            // width 10, a line "hello" (5) plus a word "world" after a blank needs 6; 11 exceeds
            // 10, so the line is pushed first.
            const int need = (w.blankBefore && !line.empty() ? 1 : 0) + ww;
            if (!line.empty() && line.width() + need > width) {
                lines.push_back(line);
                line = TextLine();
            }
            if (w.blankBefore && !line.empty())
                line.append(" ");
            // Each piece after the first starts a new line. The last piece stays in `line`, so the
            // words after it can join it.
            if (ww > width) {
                // A word longer than the line is cut into pieces.
                for (const auto& piece : CellMeasurer::wrapColumns(w.text, width)) {
                    if (!line.empty()) {
                        lines.push_back(line);
                        line = TextLine();
                    }
                    line.append(piece, w.attr);
                }
                continue;
            }
            line.append(w.text, w.attr);
        }
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

}
