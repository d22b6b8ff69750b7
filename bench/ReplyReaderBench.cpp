// The reply reader against nlohmann-json and simdjson's DOM, side by side on
// the same documents: thread replies of 20 and 1,000 posts, the same with
// marked (base64) bodies, a forum index and a generic document. simdjson is
// only a benchmark dependency (scripts/bench installs it); without it its rows
// are skipped.
#include "core/JSONValue.h"
#include "kit/base/Base64.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#if CQ_BENCH_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <functional>
#include <string>
#include <vector>

namespace {

// A post body as a forum writes it: a quote box, links, a smiley, entities and
// some non-ASCII text.
std::string postHtml(int i)
{
    std::string html = "<div class=\"post\"><div class=\"quote\"><b>Quote from member" + std::to_string(i)
        + "</b><br />Did anyone try the new firmware on the r\u00e9sum\u00e9 build?</div>";
    for (int p = 0; p < 6; ++p) {
        html += "<p>Paragraph " + std::to_string(p)
            + " with a <a href=\"http://forum.example.com/showthread.php?t=12345&amp;page=2\">link</a>, "
              "some <i>emphasis</i> and a smiley <img src=\"http://forum.example.com/images/smilies/smile.png\" />. "
              "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.</p>";
    }
    html += "</div>";
    return html;
}

// The body as the plug-in's JSON encoder writes it: slashes, quotes and
// non-ASCII characters escaped.
std::string escapedForJson(const std::string& html)
{
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '"' || c == '/' || c == '\\') {
            out += '\\';
            out += c;
        } else if (html.compare(i, 2, "\u00e9") == 0) {
            out += "\\u00e9";
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// "get_thread" with `posts` posts; a marked reply sends each body as
// "|B64|" and its base64, as the plug-in does for bodies it cannot encode.
std::string threadReply(int posts, bool marked)
{
    std::string out = R"({"success":true,"pm_notices":2,"sub_notices":null,"ads":3,"data":{"total_posts":"187","page":"4",)"
                      R"("canpost":true,"canattach":true,"subscribed":false,"mod":0,"title":"Firmware 2.1 discussion","posts":[)";
    for (int i = 0; i < posts; ++i) {
        if (i) {
            out += ',';
        }
        out += R"({"postid":")" + std::to_string(880000 + i) + R"(","userid":")" + std::to_string(1200 + i)
            + R"(","username":"member)" + std::to_string(i) + R"(","usertitle":"Senior Member","joindate":"Mar 2009",)"
            + R"("posts":"1,204","online":true,"date":"Today, 10:4)" + std::to_string(i % 10)
            + R"( AM","avatar":"http:\/\/forum.example.com\/customavatars\/avatar1200_3.gif","title":"",)";
        const std::string html = postHtml(i);
        if (marked) {
            const std::string encoded = kit::base64Encode(kit::Bytes(html.begin(), html.end()));
            // The plug-in's encoder escapes the slashes of base64 too.
            out += R"("html":"|B64|)" + escapedForJson(encoded) + R"(",)";
        } else {
            out += R"("html":")" + escapedForJson(html) + R"(",)";
        }
        out += R"("images":["http:\/\/forum.example.com\/attachment.php?attachmentid=1"],)"
               R"("thumbs":["http:\/\/forum.example.com\/attachment.php?attachmentid=1&thumb=1"],)"
               R"("likes":[{"userid":"7","username":"someone"}],"canedit":false,"canlike":true,"deleted":false})";
    }
    out += "]}}";
    return out;
}

// "get_forum" at the forum index: 40 forums with sub-forums and 20 threads.
std::string forumReply()
{
    std::string out = R"({"success":true,"pm_notices":0,"sub_notices":5,"ads":1,"data":{"forums":[)";
    for (int i = 0; i < 40; ++i) {
        if (i) {
            out += ',';
        }
        out += R"({"forumid":")" + std::to_string(i + 2) + R"(","title":"Forum number )" + std::to_string(i)
            + R"(","description":"Talk about everything related to topic \u2116)" + std::to_string(i)
            + R"( \u2013 news, questions and answers.","threadcount":"4,512","replycount":"88,001",)"
              R"("lastpost":"Yesterday, 11:02 PM","lastposter":"somebody","new_posts":true,"link":"",)"
              R"("subforums":[{"forumid":"900","title":"Archive"},{"forumid":"901","title":"Help"}]})";
    }
    out += R"(],"threads":[)";
    for (int i = 0; i < 20; ++i) {
        if (i) {
            out += ',';
        }
        out += R"({"threadid":")" + std::to_string(50000 + i) + R"(","title":"Thread \"quoted\" title )" + std::to_string(i)
            + R"(","preview":"First words of the first post, cut after a hundred characters or so by the plug-in...",)"
              R"("postusername":"poster","lastpost":"Today, 09:15 AM","replycount":"17","new_posts":false,)"
              R"("sticky":false,"avatar":"http:\/\/forum.example.com\/image.php?u=12&dateline=1300000000"})";
    }
    out += "]}}";
    return out;
}

// A document of no forum's shape, about 630 KB: records of real and integer
// numbers, nested objects and arrays, short keys, escapes and scripts beyond
// Latin.
std::string genericDocument()
{
    std::string out = R"({"generator":"bench","records":[)";
    for (int i = 0; i < 1500; ++i) {
        if (i) {
            out += ',';
        }
        out += R"({"id":)" + std::to_string(100000 + i * 7) + R"(,"ratio":)" + std::to_string(i) + ".25e-3"
            + R"(,"position":[)" + std::to_string(i % 180 - 90) + ".123456," + std::to_string(i % 360 - 180)
            + R"(.654321],"active":)" + (i % 3 ? "true" : "false") + R"(,"parent":null,)"
            + R"("name":"\u65e5\u672c\u8a9e \u0420\u0443\u0441\u0441\u043a\u0438\u0439 record )" + std::to_string(i)
            + R"(","tags":["alpha","beta\tgamma","delta \"quoted\""],)"
            + R"("meta":{"a":1,"b":-2,"c":3.5,"d":"text with a \\ backslash","e":{"f":[[],{},[1,[2,[3]]]]}},)"
            + R"("note":"A longer line of plain text that runs on for a while, as descriptions do, with commas, )"
              R"(full stops and the odd number 1234 in it; then some more of the same to make it longer."})";
    }
    out += "]}";
    return out;
}

struct Document {
    const char* name;
    std::string text;
};

const std::vector<Document>& documents()
{
    static const std::vector<Document> docs = {
        { "Thread20", threadReply(20, false) },
        { "Thread1000", threadReply(1000, false) },
        { "Thread20Marked", threadReply(20, true) },
        { "ForumIndex", forumReply() },
        { "Generic", genericDocument() },
    };
    return docs;
}

void readWithOurs(benchmark::State& state, const std::string& reply)
{
    const cq::ReplyParse parsed = cq::readReply(reply);
    // A reply that fails would time the error path instead; a marked body
    // that does not decode whole would time almost no decoding.
    if (!parsed.ok()) {
        state.SkipWithError("the sample reply does not parse");
        return;
    }
    const kit::Value& posts = parsed.value["data"]["posts"];
    if (posts.size() > 0 && posts[0]["html"].string() != postHtml(0)) {
        state.SkipWithError("the first post's body does not read back whole");
        return;
    }
    for (auto _ : state) {
        kit::Value value = cq::readReply(reply).value;
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

void readWithNlohmann(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(reply);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

void readWithSimdjson(benchmark::State& state, const std::string& reply)
{
#if CQ_BENCH_HAVE_SIMDJSON
    // The DOM as simdjson is meant to be used: one parser kept across
    // documents, the input copied into a padded buffer once.
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(reply);
    if (parser.parse(padded).error()) {
        state.SkipWithError("simdjson refuses the sample reply");
        return;
    }
    for (auto _ : state) {
        simdjson::dom::element root;
        auto error = parser.parse(padded).get(root);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
#else
    (void)reply;
    state.SkipWithError("simdjson is not installed (scripts/bench installs it)");
#endif
}

// Registered per document so each one's three rows stand together.
const bool registered = [] {
    const std::pair<const char*, void (*)(benchmark::State&, const std::string&)> readers[] = {
        { "ours", readWithOurs },
        { "simdjson_dom", readWithSimdjson },
        { "nlohmann", readWithNlohmann },
    };
    for (const Document& doc : documents()) {
        for (const auto& [reader, run] : readers) {
            const std::string name = std::string("ReplyReader/") + doc.name + "/" + reader;
            benchmark::RegisterBenchmark(name.c_str(), [run = run, &doc](benchmark::State& state) { run(state, doc.text); });
        }
    }
    return true;
}();

}
