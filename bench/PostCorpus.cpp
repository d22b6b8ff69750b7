/*
 * Generates forum post bodies for the benchmarks from a small seeded generator, so the same index
 * always yields the same text. post(n) seeds a fresh generator from n and picks one of twelve
 * shapes by n % 12: smileys, quotes, links, pictures, code, lists, entities, colours, walls of
 * text, sloppy markup or signatures. postCorpus and hugePost string these bodies together.
 * corpusImageMap lists thumbnails for pictures that only case 5 posts emit.
 */
#include "PostCorpus.h"

#include <array>
#include <string_view>

namespace bench {

namespace {

// A small deterministic generator, so every run reads the same posts.
class Words {
public:
    // The seed is mixed and offset by one before the first step.
    explicit Words(std::uint32_t seed)
        : state_(seed * 2654435761u + 1)
    {
    }

    // This is a linear congruential step on 32 bits that wraps on overflow. The low 8 bits are
    // dropped before reducing. bound must be nonzero, and the result lies in [0, bound).
    std::uint32_t next(std::uint32_t bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

    std::string word()
    {
        static constexpr std::array<std::string_view, 48> words { "the", "forum", "thread", "post", "reply", "engine", "carburettor",
            "weekend", "photo", "really", "think", "maybe", "never", "because", "people", "update", "version", "battery", "garden",
            "question", "answer", "thanks", "everyone", "tomorrow", "problem", "solution", "install", "review", "picture", "camera",
            "football", "season", "recipe", "kitchen", "holiday", "mountain", "bicycle", "chain", "gearbox", "software", "about",
            "which", "their", "would", "there", "could", "other", "after" };
        return std::string(words[next(static_cast<std::uint32_t>(words.size()))]);
    }

    // The word count lies in [minWords, maxWords]. With the defaults, next(13) gives 0..12, so a
    // sentence has 6..18 words. About one sentence in five ends with '?'.
    std::string sentence(int minWords = 6, int maxWords = 18)
    {
        const int n = minWords + static_cast<int>(next(static_cast<std::uint32_t>(maxWords - minWords + 1)));
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string w = word();
            // Capitalising by offset works because every entry in the word table starts with a
            // lowercase letter.
            if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
            s += (i ? " " : "") + w;
        }
        return s + (next(5) == 0 ? "?" : ".");
    }

    std::string paragraph(int sentences)
    {
        std::string p;
        for (int i = 0; i < sentences; ++i) p += (i ? " " : "") + sentence();
        return p;
    }

private:
    std::uint32_t state_;
};

const char* const kSmileys[] = { "smile.gif", "wink.gif", "biggrin.gif", "frown.gif", "tongue.gif" };

std::string smiley(Words& w)
{
    return "<cqimg src=\"bundle://Smilies.bundle/" + std::string(kSmileys[w.next(5)]) + "\"/>";
}

// Each level opens a div named quoted<level> and recurses while level + 1 < depth. For example,
// quote(w, 3) nests quoted0, quoted1 and quoted2. Each inner quote is followed by one more
// sentence.
std::string quote(Words& w, int depth, int level = 0)
{
    std::string s = "<div class=\"quoted" + std::to_string(level) + "\"><b>Originally posted by member" + std::to_string(w.next(900))
        + "</b>\n" + w.paragraph(1 + static_cast<int>(w.next(3)));
    if (level + 1 < depth) s += "\n" + quote(w, depth, level + 1) + "\n" + w.sentence();
    return s + "</div>";
}

// About half of the links come out as anchors that show the full address. The rest are bare text
// cut before '?', so the query string is dropped.
std::string longLink(Words& w)
{
    std::string path = "http://www." + w.word() + "-" + w.word() + ".example.com/community/threads/" + w.word() + "-" + w.word() + "-"
        + w.word() + "." + std::to_string(100000 + w.next(900000)) + "/page-" + std::to_string(w.next(40)) + "?utm_source=forum&amp;ref="
        + w.word();
    if (w.next(2)) return "<a href=\"" + path + "\">" + path + "</a>";
    return "see " + path.substr(0, path.find('?')) + " for details";
}

// The month folder is n % 12 + 1. For example, n = 5 gives folder 6 and photo5.jpg, which matches
// an entry in corpusImageMap.
std::string picture(Words& w, int n)
{
    return "<img src=\"http://img.example.com/uploads/2024/" + std::to_string(n % 12 + 1) + "/photo" + std::to_string(n) + ".jpg\""
        + (w.next(3) == 0 ? " width=\"640\" height=\"480\"" : "") + "/>";
}

std::string code(Words& w)
{
    std::string s = "<div class=\"code\">";
    const int lines = 3 + static_cast<int>(w.next(8));
    for (int i = 0; i < lines; ++i) {
        s += "  if (" + w.word() + " &lt; " + std::to_string(w.next(100)) + " &amp;&amp; " + w.word() + ") { " + w.word() + "(" + w.word()
            + "); }\n";
    }
    return s + "</div>";
}

std::string list(Words& w)
{
    std::string s = w.sentence() + "\n";
    const int items = 3 + static_cast<int>(w.next(6));
    for (int i = 0; i < items; ++i) s += "&bull; " + w.sentence(3, 9) + "\n";
    return s;
}

std::string entities(Words& w)
{
    return "Caf&eacute; na&iuml;ve &hellip; &ldquo;" + w.sentence(3, 6) + "&rdquo; &copy; 2024 &amp; it&rsquo;s &euro;5&nbsp;each &mdash; "
        + w.sentence() + " &lt;3";
}

std::string colours(Words& w)
{
    return "<color color=\"#ff0000\">" + w.sentence(2, 5) + "</color> <b>" + w.sentence(2, 5) + " <i>" + w.word() + "</i></b> <i>"
        + w.sentence(2, 4) + "</i> <span class=\"searched\">" + w.word() + "</span>";
}

// The loop appends whole paragraphs until the length reaches bytes, so the result can overshoot by
// up to one paragraph.
std::string wall(Words& w, std::size_t bytes)
{
    std::string s;
    while (s.size() < bytes) s += w.paragraph(4 + static_cast<int>(w.next(6))) + "\n\n";
    return s;
}

std::string sloppy(Words& w)
{
    return "Tom & Jerry <3 " + w.sentence() + "<br>" + w.sentence() + "<p>" + w.sentence() + "<b>" + w.sentence(2, 4) + "</i> "
        + w.sentence() + " &unknown; a < b";
}

std::string signature(Words& w)
{
    return "\n<div class=\"signature\">--\n" + w.sentence(3, 7) + " http://www." + w.word() + ".example.org</div>";
}

// Each call builds its own generator seeded from n + 17, so a body depends only on n and not on
// the order of calls.
std::string post(std::size_t n)
{
    Words w(static_cast<std::uint32_t>(n) + 17);
    std::string s;
    switch (n % 12) {
    case 0: s = w.sentence() + " " + smiley(w) + " " + w.sentence(); break;
    case 1: s = quote(w, 1) + "\n" + w.paragraph(2); break;
    case 2: s = quote(w, 2) + "\n" + w.paragraph(1) + " " + smiley(w); break;
    case 3: s = quote(w, 3) + "\n" + w.paragraph(3); break;
    case 4: s = w.paragraph(1) + "\n" + longLink(w) + "\n" + longLink(w); break;
    // Case 5 covers n = 5, 17, 29, 41 and 53 below 60. These are the photos whose first picture
    // corpusImageMap maps to a thumbnail.
    case 5: s = w.sentence() + picture(w, static_cast<int>(n)) + w.sentence() + "\n" + picture(w, static_cast<int>(n) + 1); break;
    case 6: s = w.sentence() + "\n" + code(w) + "\n" + w.sentence(); break;
    case 7: s = list(w) + w.paragraph(1); break;
    case 8: s = entities(w) + "\n" + colours(w); break;
    case 9: s = wall(w, 5000); break;
    case 10: s = sloppy(w) + " " + smiley(w); break;
    default: s = w.paragraph(2) + " " + longLink(w) + " " + smiley(w) + signature(w); break;
    }
    return s;
}

}

std::vector<std::string> postCorpus(std::size_t count)
{
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(post(i));
    return out;
}

std::string hugePost(std::size_t bytes)
{
    std::string s;
    // Bodies from index 0 upward are joined with newlines until the size reaches bytes, so it
    // mixes every shape in turn.
    for (std::size_t i = 0; s.size() < bytes; ++i) s += post(i) + "\n";
    return s;
}

std::string corpusImageMap()
{
    // The first pictures of the corpus have thumbnails.
    std::string map = "[";
    // n steps through 5, 17, 29, 41 and 53, giving five entries. The month and file name use the
    // same formula as picture(), so the addresses match exactly.
    for (int n = 5; n < 60; n += 12) {
        // The separator goes in only once the map holds more than its opening bracket.
        if (map.size() > 1) map += ",";
        const std::string month = std::to_string(n % 12 + 1);
        map += R"({"img": "http://img.example.com/uploads/2024/)" + month + "/photo" + std::to_string(n) + R"(.jpg", "tmb": "http://img.example.com/thumbs/)"
            + std::to_string(n) + ".jpg\"}";
    }
    return map + "]";
}

}
