// A page of a thread as the thread screen handles it: the reply's bytes
// parsed, the rows built (bodies to styled text, pictures, ad and pager
// rows) and every post laid out at a phone's width by the post cell. Pages
// of 20 and of 1,000 posts; the 1,000-post page also reports the memory its
// reply and rows hold. The w3m figure for the same bodies stands beside it.
#include "PostCorpus.h"
#include "PrivateHome.h"
#include "W3m.h"

#include "core/DataManager.h"
#include "core/JSONValue.h"
#include "kit/base/Json.h"
#include "kit/base/Value.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableView.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableItemCell.h"
#include "rows/ThreadTableBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& bodies()
{
    static const std::vector<std::string> corpus = bench::postCorpus();
    return corpus;
}

// The reply bytes of a page of `count` posts, as a plug-in sends them.
std::string threadReply(std::size_t count)
{
    const kit::Value imageMap = *kit::Json::parse(bench::corpusImageMap());
    kit::Value posts = kit::Value::array();
    for (std::size_t i = 0; i < count; ++i) {
        kit::Value post = kit::Value::object();
        post.set("post_id", std::to_string(1000 + i));
        post.set("forum_id", "12");
        post.set("forum_title", "Off Topic");
        post.set("title", i == 0 ? "The big lens thread" : "");
        post.set("text", bodies()[i % bodies().size()]);
        post.set("username", i % 3 == 0 ? "Olaf" : "Marta");
        post.set("userid", std::to_string(2 + i % 5));
        post.set("post_timestamp", "2024-03-14 10:00");
        post.set("avatarurl", "https://forum.example.com/images/avatar-" + std::to_string(i % 5) + ".png");
        post.set("usertitle", "Member");
        post.set("joindate", "Mar 2024");
        post.set("numposts", std::to_string(10 + i));
        post.set("online", static_cast<int>(i % 3));
        post.set("canedit", i % 7 == 0);
        post.set("canlike", true);
        post.set("cq_images", imageMap);
        if (i % 5 == 0) {
            post.set("images", kit::Value::array().push("https://forum.example.com/images/a.png").push("https://forum.example.com/images/b.png"));
            post.set("image_thumbs", kit::Value::array()
                                         .push("https://forum.example.com/colloquo/image.php?url=a&w=80&h=80")
                                         .push("https://forum.example.com/colloquo/image.php?url=b&w=80&h=80"));
        }
        if (i % 4 == 0) {
            post.set("sig", "<i>Light is everything.</i>");
        }
        if (i % 6 == 0) {
            post.set("likestext", "<b>Olaf</b> and <b>Priya</b> like this");
        }
        posts.push(std::move(post));
    }
    kit::Value data = kit::Value::object();
    data.set("posts", std::move(posts));
    data.set("total_posts", static_cast<std::int64_t>(count * 3));
    data.set("page", 1);
    kit::Value reply = kit::Value::object();
    reply.set("success", true);
    reply.set("data", std::move(data));
    return reply.toJson();
}

cq::ThreadTableBuilder::Context context()
{
    cq::ThreadTableBuilder::Context c;
    c.seed = 4242;
    c.threadID = 5;
    c.threadTitle = "The big lens thread";
    c.webLink = "https://forum.example.com/showthread.php?t=5";
    c.canPost = true;
    c.pictures.thumbnailProxy = "https://forum.example.com/colloquo/image.php?w=80&h=80&url=";
    c.forumURL = "https://forum.example.com";
    c.pagerRow = std::make_shared<kit::TableTextItem>("You are on page 1 of 3.");
    return c;
}

// Bytes to laid-out rows; answers the rows.
cq::ThreadTableBuilder::Table readPage(const std::string& bytes, const kit::TableView& table)
{
    const kit::Value reply = cq::JSONValue(bytes);
    auto built = cq::ThreadTableBuilder::build(reply["data"]["posts"].items(), context());
    for (const auto& row : built.rows) {
        if (std::dynamic_pointer_cast<cq::PostTableItem>(row)) {
            benchmark::DoNotOptimize(cq::PostTableItemCell::rowHeightForObject(table, *row));
        }
    }
    return built;
}

void measurePage(benchmark::State& state, std::size_t count)
{
    bench::usePrivateHome();
    cq::DataManager::sharedDataManager();
    const std::string bytes = threadReply(count);
    const kit::TableView table({ 0, 0, 320, 480 });
    for (auto _ : state) {
        benchmark::DoNotOptimize(readPage(bytes, table));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::vector<std::string> pageBodies;
    for (std::size_t i = 0; i < count; ++i) pageBodies.push_back(bodies()[i % bodies().size()]);
    if (const auto w3m = bench::W3m::postsPerSecond(pageBodies, count > 100 ? 2 : 20)) {
        state.counters["w3m_posts_per_s"] = *w3m;
    }
    state.SetLabel("posts");
}

// Target: under 5 ms a page.
void BM_ThreadPage20Posts(benchmark::State& state)
{
    measurePage(state, 20);
}
BENCHMARK(BM_ThreadPage20Posts)->Unit(benchmark::kMillisecond);

void BM_ThreadPage1000Posts(benchmark::State& state)
{
    measurePage(state, 1000);
}
BENCHMARK(BM_ThreadPage1000Posts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: under 50 MB above what the process held before. The reply's
// bytes, the parsed reply and every laid-out row are held at once, as the
// screen holds them.
void BM_ThreadPage1000PostsMemory(benchmark::State& state)
{
    bench::usePrivateHome();
    cq::DataManager::sharedDataManager();
    const kit::TableView table({ 0, 0, 320, 480 });
    for (auto _ : state) {
        malloc_trim(0);
        const auto before = mallinfo2();
        const std::string bytes = threadReply(1000);
        const kit::Value reply = cq::JSONValue(bytes);
        auto built = cq::ThreadTableBuilder::build(reply["data"]["posts"].items(), context());
        for (const auto& row : built.rows) {
            if (std::dynamic_pointer_cast<cq::PostTableItem>(row)) {
                benchmark::DoNotOptimize(cq::PostTableItemCell::rowHeightForObject(table, *row));
            }
        }
        const auto after = mallinfo2();
        state.counters["heap_MB"] = (static_cast<double>(after.uordblks) - static_cast<double>(before.uordblks)) / 1e6;
        state.counters["arena_MB"] = (static_cast<double>(after.arena + after.hblkhd) - static_cast<double>(before.arena + before.hblkhd)) / 1e6;
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_ThreadPage1000PostsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}
