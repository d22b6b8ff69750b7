#include "styledtext/LKStyledTextParser.h"

#include "core/BuildSettings.h"
#include "styledtext/LKStyledImageNode.h"
#include "styledtext/MarkupRepair.h"
#include "styledtext/URLEncoding.h"

#include "kit/base/Device.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"
#include "kit/base/URL.h"
#include "kit/ui/MarkupStripper.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledTextNode.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace cq {

namespace {

struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextFree>;

ParserContext makeContext(const std::string& document)
{
    static std::once_flag once;
    // Library setup runs once per process, even with parsers on several threads.
    std::call_once(once, [] { xmlInitParser(); });
    // The memory parser takes an int length, so larger documents are refused up front.
    if (document.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
    ParserContext context(xmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size())));
    // A context that failed, or one without a SAX handler, is treated as out of memory.
    if (!context || !context->sax) throw std::bad_alloc();
    return context;
}

// Swallows libxml2 warnings and errors; recovery mode keeps parsing past them.
void ignoreMessage(void*, const char*, ...) { }

const char* attribute(const char* const* attributes, const char* name)
{
    // libxml2 passes attributes as a null-terminated run of name and value pairs, or null when
    // there are none; a name with a null value gives an empty string, and an absent name gives
    // null.
    if (!attributes) return nullptr;
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1] ? attributes[i + 1] : "";
    return nullptr;
}

std::string attributeText(const char* const* attributes, const char* name)
{
    const char* value = attribute(attributes, name);
    return value ? std::string(value) : std::string();
}

// A number at the start of the text, as the platform read "12.5px"; 0 when
// there is none, and never infinite or negative.
double leadingNumber(std::string_view text, bool integer)
{
    text = kit::trim(text);
    double value = 0;
    if (integer) {
        long long n = 0;
        // from_chars stops at the first character it cannot read: "12.5px" gives 12.5, or 12 in
        // integer mode. On failure or overflow the value stays 0, and "-5" is read but turned into
        // 0 below.
        std::from_chars(text.data(), text.data() + text.size(), n);
        value = static_cast<double>(n);
    } else {
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    }
    return std::isfinite(value) && value > 0 ? value : 0;
}

// "#ff0000": red, green and blue from the six hexadecimal digits. Only
// values exactly 7 characters long count; digits are read up to the first
// that is not one.
std::shared_ptr<const kit::Style> colorStyle(const char* value)
{
    // Worked: "#ff0000" becomes "0xff0000", the prefix is dropped, and 0xFF0000 gives red 1, green
    // 0, blue 0, alpha 1.
    if (!value || std::strlen(value) != 7) return nullptr;
    std::string text;
    for (const char* p = value; *p; ++p) {
        if (*p == '#')
            text += "0x";
        else
            text += *p;
    }
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    unsigned int rgb = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
    if (error != std::errc() || end == digits.data()) return nullptr;
    kit::TextElement element;
    element.color = kit::Color { ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0 };
    return kit::Style::of({ element });
}

// Where the text splits into lines: U+000A to U+000D, U+0085, U+2028, U+2029.
std::size_t newlineLength(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    // Single bytes 0x0A to 0x0D, then the UTF-8 forms C2 85, E2 80 A8 and E2 80 A9; each length
    // check keeps the lookahead inside the text.
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
        && (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
        return 3;
    return 0;
}

// Bytes that may start a newline; any other is skipped at once.
bool mayStartNewline(unsigned char c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0xC2 || c == 0xE2;
}

// The first "http://" from `from`, in any case: found by its "://", which
// is rarer in text than its letters.
std::size_t findHttp(std::string_view text, std::size_t from)
{
    for (std::size_t colon = text.find("://", from < text.size() ? from + 4 : from); colon != std::string_view::npos;
         colon = text.find("://", colon + 1)) {
        if (colon < from + 4) continue;
        const std::size_t start = colon - 4;
        std::size_t k = 0;
        while (k < 4) {
            char c = text[start + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != "http"[k]) break;
            ++k;
        }
        if (k == 4) return start;
    }
    return std::string_view::npos;
}

// "www.forum.example" and "forum.example" are one site.
std::string siteOf(std::string host)
{
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

kit::ScreenSize screen()
{
    return kit::Device::current().screenSize();
}

}

struct LKStyledTextParser::Handlers {
    // Recovers the parser from the context's _private slot, set in parseXHTML; names and text are
    // cast from libxml2's unsigned bytes.
    static LKStyledTextParser& parser(void* context) { return *static_cast<LKStyledTextParser*>(static_cast<xmlParserCtxt*>(context)->_private); }
    static void start(void* context, const xmlChar* name, const xmlChar** attributes)
    {
        parser(context).startElement(reinterpret_cast<const char*>(name), reinterpret_cast<const char* const*>(attributes));
    }
    static void end(void* context, const xmlChar* name) { parser(context).endElement(reinterpret_cast<const char*>(name)); }
    static void characters(void* context, const xmlChar* text, int length)
    {
        parser(context).characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }
};

void LKStyledTextParser::parseXHTML(std::string_view html)
{
    const std::string document = MarkupRepair::wrap(html);
    ParserContext context = makeContext(document);
    xmlSAXHandler& sax = *context->sax;
    // Zeroes the handler so that only the callbacks set below run; CDATA blocks arrive as ordinary
    // characters.
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = Handlers::start;
    sax.endElement = Handlers::end;
    sax.characters = Handlers::characters;
    sax.cdataBlock = Handlers::characters;
    sax.warning = ignoreMessage;
    sax.error = ignoreMessage;
    sax.fatalError = ignoreMessage;
    // The callbacks get the context; the parser rides on it.
    context->_private = this;
    context->userData = context.get();
    // No network access, entities substituted, recovery past errors, and CDATA merged into text.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_RECOVER | XML_PARSE_NOCDATA);
    xmlParseDocument(context.get());

    // The repair leaves the XML parser nothing to stop at; should it stop
    // all the same, the rest of the post is shown as text, not lost.
    const xmlParserInput* input = context->input;
    // Input left between cur and end means that parsing stopped early.
    if (input && input->cur && input->end && input->cur < input->end) {
        std::string_view rest(reinterpret_cast<const char*>(input->cur), static_cast<std::size_t>(input->end - input->cur));
        const std::string text = kit::MarkupStripper::strip(rest);
        if (!kit::trim(text).empty()) {
            kit::Log::warning("Styled text: the markup could not be read to its end; the rest is shown as text");
            // Buffered text goes first, so the leftover text lands after it.
            flushCharacters();
            parseText(text);
        }
    }
    chars_.clear();
    // Pictures still held at the end of the body get their own lines.
    dumpImages();
}

void LKStyledTextParser::startElement(std::string_view name, const char* const* attributes)
{
    // Text before the tag is placed under the current parent before a new element opens.
    flushCharacters();
    kit::StyledElement* element = nullptr;
    using Kind = kit::StyledNode::Kind;
    if (name == "span") {
        element = tree_.make<kit::StyledElement>(Kind::Inline, attributeText(attributes, "class"));
    } else if (name == "color") {
        element = tree_.make<kit::StyledElement>(Kind::Inline);
        element->setStyle(colorStyle(attribute(attributes, "color")));
    } else if (name == "br") {
        // The buffer was just flushed, so it holds only this newline, which becomes a line break
        // when the br ends and flushes.
        chars_ = "\n";
    } else if (name == "div" || name == "p") {
        element = tree_.make<kit::StyledElement>(Kind::Block, attributeText(attributes, "class"));
    } else if (name == "b") {
        element = tree_.make<kit::StyledElement>(Kind::Bold);
    } else if (name == "i") {
        element = tree_.make<kit::StyledElement>(Kind::Italic);
    } else if (name == "a") {
        const std::string href = attributeText(attributes, "href");
        if (kit::Log::debugEnabled()) kit::Log::debug("URL: " + href);
        element = tree_.make<kit::StyledElement>(Kind::Link);
        element->setURL(rewriteLink(href, viglinkSubID_, viglinkAPIKey_, forumURL_, BuildSettings::current().affiliateHost));
    } else if (name == "spoiler") {
        element = tree_.make<kit::StyledElement>(Kind::Block);
    } else if (name == "button") {
        element = tree_.make<kit::StyledElement>(Kind::Button);
        element->setURL(attributeText(attributes, "href"));
    } else if (name == "img") {
        // Block pictures are not added now; the next dumpImages places them.
        imageStack_.push_back(makeBlockImage(attributes));
    } else if (name == "cqimg") {
        // Pictures held back go before the smiley: inside it they would
        // never be shown.
        dumpImages();
        element = makeInlineImage(attributes);
    }
    // Recorded for every start tag, known or not, so that endElement pops only what this start
    // pushed.
    pushed_.push_back(element != nullptr);
    if (element) pushNode(element);
}

void LKStyledTextParser::characters(std::string_view text)
{
    chars_.append(text);
}

void LKStyledTextParser::endElement(std::string_view name)
{
    flushCharacters();
    const bool pushed = !pushed_.empty() && pushed_.back();
    if (!pushed_.empty()) pushed_.pop_back();
    // br and img ends do not place held pictures, so consecutive pictures stay in one group.
    if (name == "br" || name == "img") return;
    // color and cqimg ends also leave held pictures waiting; any other end places them before the
    // element closes.
    if (name != "color" && name != "cqimg") dumpImages();
    // Only what its start pushed is popped: an element this parser does not
    // know ("u", "strong") leaves the enclosing bold, quote or link open.
    if (pushed) popNode();
}

LKStyledImageNode* LKStyledTextParser::makeBlockImage(const char* const* attributes)
{
    auto* node = tree_.make<LKStyledImageNode>();
    node->setClassName("inlineImage");
    const std::string src = attributeText(attributes, "src");
    std::string url = src;
    // With an image map, the original src is kept, and the first pair whose "img" equals it
    // supplies the thumbnail if that is a non-empty string; a map that is not an array matches
    // nothing.
    if (!cqImages_.isNil()) {
        node->setOriginalURL(src);
        for (const auto& pair : cqImages_.isArray() ? cqImages_.items() : kit::Array {}) {
            if (pair["img"].isString() && pair["img"].stringValue() == src) {
                if (pair["tmb"].isString() && !pair["tmb"].stringValue().empty()) url = pair["tmb"].stringValue();
                break;
            }
        }
    }
    node->setURL(url);
    node->setSeed(seed_);
    node->setAlt(attributeText(attributes, "alt"));
    const char* width = attribute(attributes, "width");
    const char* height = attribute(attributes, "height");
    if (width) node->setWidth(leadingNumber(width, false));
    if (height) node->setHeight(leadingNumber(height, false));
    // A side counts as given only when it is present and reads as positive; "auto" reads as 0 and
    // is not given.
    node->setGiven(width && node->width() > 0, height && node->height() > 0);
    // Sizes come from the post: keep the box within the screen, its shape kept.
    const auto size = screen();
    const double maxWidth = std::max(1.0, size.width - 20);
    const double maxHeight = std::max(1.0, size.height);
    // Worked: a screen 320 wide allows 300, so 600 by 400 becomes 300 by 200, and the height check
    // scales again if that is still taller than the screen; a side of 0 stays 0.
    if (node->width() > maxWidth) {
        node->setHeight(node->height() * maxWidth / node->width());
        node->setWidth(maxWidth);
    }
    if (node->height() > maxHeight) {
        node->setWidth(node->width() * maxHeight / node->height());
        node->setHeight(maxHeight);
    }
    if (kit::Log::debugEnabled()) kit::Log::debug("IMG URL: " + url);
    return node;
}

LKStyledImageNode* LKStyledTextParser::makeInlineImage(const char* const* attributes)
{
    auto* node = tree_.make<LKStyledImageNode>(attributeText(attributes, "src"));
    node->setClassName(attributeText(attributes, "class"));
    node->setAlt(attributeText(attributes, "alt"));
    const char* width = attribute(attributes, "width");
    const char* height = attribute(attributes, "height");
    // Integer reading: "16.7" gives 16, and a missing side is 0.
    node->setWidth(width ? leadingNumber(width, true) : 0);
    node->setHeight(height ? leadingNumber(height, true) : 0);
    // A smiley is as large as the markup says, or as its picture.
    node->setGiven(true, true);
    const auto size = screen();
    // Each side is clamped alone, so unlike block pictures the shape is not kept.
    if (node->width() > size.width - 20) node->setWidth(std::max(0.0, size.width - 20));
    if (node->height() > size.height) node->setHeight(size.height);
    return node;
}

void LKStyledTextParser::addNode(kit::StyledNode* node)
{
    // Appended under the innermost open element, or at top level when none is open.
    tree_.append(node, topElement_);
}

void LKStyledTextParser::pushNode(kit::StyledElement* element)
{
    addNode(element);
    stack_.push_back(element);
    topElement_ = element;
}

void LKStyledTextParser::popNode()
{
    if (!stack_.empty()) stack_.pop_back();
    topElement_ = stack_.empty() ? nullptr : stack_.back();
}

void LKStyledTextParser::flushCharacters()
{
    if (!chars_.empty()) {
        const std::string text = std::move(chars_);
        chars_.clear();
        parseText(text);
    }
}

void LKStyledTextParser::addText(std::string_view text)
{
    if (!text.empty()) addNode(tree_.make<kit::StyledTextNode>(std::string(text)));
}

void LKStyledTextParser::addLineBreak()
{
    addNode(tree_.make<kit::StyledNode>(kit::StyledNode::Kind::LineBreak));
}

void LKStyledTextParser::parseText(std::string_view text)
{
    // Without line breaks, newlines stay inside the text nodes.
    if (!parseLineBreaks_) {
        if (parseURLs_)
            parseURLs(text);
        else
            addText(text);
        return;
    }
    // A lone "\n" comes from a br. Worked: three br tags in a row give two breaks, because the
    // third finds numLBs_ already at 2; any other text resets the count.
    if (text == "\n") {
        // Held pictures bring their own line breaks, and two lone newlines
        // in a row are as many empty lines as are shown.
        if (!imageStack_.empty() || numLBs_ > 1) return;
        ++numLBs_;
    } else {
        numLBs_ = 0;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = mayStartNewline(static_cast<unsigned char>(text[i])) ? newlineLength(text, i) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        // Each segment before a newline goes through link detection, then one break: "a\r\nb"
        // gives "a", a break, an empty segment that adds nothing, a second break, then "b".
        parseURLs(text.substr(start, i - start));
        addLineBreak();
        i += length;
        start = i;
    }
    parseURLs(text.substr(start));
}

void LKStyledTextParser::parseURLs(std::string_view text)
{
    // Held pictures are placed before any text so that they keep their position.
    if (!parseURLs_) {
        if (!text.empty()) {
            dumpImages();
            addText(text);
        }
        return;
    }
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = findHttp(text, position);
        // Inside a link element no nested link is made, and the rest stays plain text.
        if (found == std::string_view::npos || (topElement_ && topElement_->kind() == kit::StyledNode::Kind::Link)) {
            dumpImages();
            addText(text.substr(position));
            return;
        }
        if (found > position) {
            dumpImages();
            addText(text.substr(position, found - position));
        }
        const std::size_t space = text.find(' ', found);
        const std::string_view address = text.substr(found, space == std::string_view::npos ? std::string_view::npos : space - found);
        dumpImages();
        auto* link = tree_.make<kit::StyledElement>(kit::StyledNode::Kind::Link);
        link->setURL(std::string(address));
        addNode(link);
        // The link's text node goes directly under the link, not under topElement_.
        tree_.append(tree_.make<kit::StyledTextNode>(std::string(address)), link);
        if (space == std::string_view::npos) return;
        position = space;
    }
}

void LKStyledTextParser::dumpImages()
{
    if (imageStack_.empty()) return;
    // Each group is set between two line breaks under the current parent.
    addLineBreak();
    for (auto* image : imageStack_) addNode(image);
    imageStack_.clear();
    addLineBreak();
}

std::string LKStyledTextParser::rewriteLink(const std::string& href, const std::string& subID, const std::string& apiKey,
    const std::string& forumURL, const std::string& affiliateHost)
{
    // Any empty setting turns rewriting off, and the href is returned as given.
    if (href.empty() || subID.empty() || apiKey.empty() || forumURL.empty() || affiliateHost.empty()) return href;
    // Only web links that leave the forum: routes, mail and in-forum links stay.
    const auto link = kit::URL::parse(href);
    if (!link || !link->isWeb()) return href;
    const auto forum = kit::URL::parse(forumURL);
    if (forum && siteOf(forum->normalizedHost()) == siteOf(link->normalizedHost())) return href;
    const auto escape = [](std::string_view text) { return urlEncodeUsingEncoding(text, StringEncoding::UTF8); };
    // Each part is percent-encoded as UTF-8 so that it survives as a query value.
    return "https://" + affiliateHost + "/api/click?key=" + escape(apiKey) + "&out=" + escape(href) + "&subId=" + escape(subID)
        + "&loc=" + escape(forumURL);
}

}
