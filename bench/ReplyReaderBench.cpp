#include "core/JSONValue.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// A post body as the plug-in sends it: escaped slashes and quotes, entities,
// a quote box, an image and some non-ASCII text.
std::string postHtml(int i)
{
    std::string html = "<div class=\\\"post\\\"><div class=\\\"quote\\\"><b>Quote from member" + std::to_string(i)
        + "<\\/b><br \\/>Did anyone try the new firmware on the r\\u00e9sum\\u00e9 build?<\\/div>";
    for (int p = 0; p < 6; ++p) {
        html += "<p>Paragraph " + std::to_string(p)
            + " with a <a href=\\\"http:\\/\\/forum.example.com\\/showthread.php?t=12345&amp;page=2\\\">link<\\/a>, "
              "some <i>emphasis<\\/i> and a smiley <img src=\\\"http:\\/\\/forum.example.com\\/images\\/smilies\\/smile.png\\\" \\/>. "
              "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.<\\/p>";
    }
    html += "<\\/div>";
    return html;
}

// "get_thread" with 20 posts.
std::string threadReply(bool base64Bodies)
{
    std::string out = R"({"success":true,"pm_notices":2,"sub_notices":null,"ads":3,"data":{"total_posts":"187","page":"4",)"
                      R"("canpost":true,"canattach":true,"subscribed":false,"mod":0,"title":"Firmware 2.1 discussion","posts":[)";
    for (int i = 0; i < 20; ++i) {
        if (i) {
            out += ',';
        }
        out += R"({"postid":")" + std::to_string(880000 + i) + R"(","userid":")" + std::to_string(1200 + i)
            + R"(","username":"member)" + std::to_string(i) + R"(","usertitle":"Senior Member","joindate":"Mar 2009",)"
            + R"("posts":"1,204","online":true,"date":"Today, 10:4)" + std::to_string(i % 10)
            + R"( AM","avatar":"http:\/\/forum.example.com\/customavatars\/avatar1200_3.gif","title":"",)";
        if (base64Bodies) {
            // The same length of payload, marked.
            out += R"("html":"|B64|PHA+Q2Fmw6kgJmFtcDsgbW9yZTwvcD4=)";
            for (int k = 0; k < 40; ++k) {
                out += "PHA+Q2Fmw6kgJmFtcDsgbW9yZTwvcD4+";
            }
            out += R"(",)";
        } else {
            out += R"("html":")" + postHtml(i) + R"(",)";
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

void readWithOurs(benchmark::State& state, const std::string& reply)
{
    // A reply that fails would time the error path instead.
    if (!cq::readReply(reply).ok()) {
        state.SkipWithError("the sample reply does not parse");
        return;
    }
    for (auto _ : state) {
        kit::Value value = cq::JSONValue(reply);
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

const std::string& threadHtml()
{
    static const std::string reply = threadReply(false);
    return reply;
}

const std::string& threadMarked()
{
    static const std::string reply = threadReply(true);
    return reply;
}

const std::string& forumList()
{
    static const std::string reply = forumReply();
    return reply;
}

void ThreadReply_JSONValue(benchmark::State& s) { readWithOurs(s, threadHtml()); }
void ThreadReply_Nlohmann(benchmark::State& s) { readWithNlohmann(s, threadHtml()); }
void ThreadReplyBase64_JSONValue(benchmark::State& s) { readWithOurs(s, threadMarked()); }
void ThreadReplyBase64_Nlohmann(benchmark::State& s) { readWithNlohmann(s, threadMarked()); }
void ForumList_JSONValue(benchmark::State& s) { readWithOurs(s, forumList()); }
void ForumList_Nlohmann(benchmark::State& s) { readWithNlohmann(s, forumList()); }

BENCHMARK(ThreadReply_JSONValue);
BENCHMARK(ThreadReply_Nlohmann);
BENCHMARK(ThreadReplyBase64_JSONValue);
BENCHMARK(ThreadReplyBase64_Nlohmann);
BENCHMARK(ForumList_JSONValue);
BENCHMARK(ForumList_Nlohmann);

}
