/*
 * Helpers shared by the forum list tests. Free functions build thread, forum and reply payloads as
 * kit::Value trees and wrap them in FakeReply, and ForumListFixture maps the list routes, scripts
 * replies per command, opens a list and reads its table back as text. A test calls answer before
 * openList, so the screen's first request already finds its scripted reply. openList then drains
 * the run loop, so that reply has been applied when the screen comes back. ThreadScreen and
 * HomeScreen are minimal screens that only record how they were reached.
 */
#pragma once

#include "core/ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "core/ForumOpener.h"
#include "reading/ForumTableViewController.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cqtest {

// Stands in for the thread screen, which lives elsewhere: it remembers how
// it was opened.
class ThreadScreen : public kit::ViewController {
public:
    // Filled by mapThreadScreen's route handler from the opened route's ID and query, so a test
    // can check which thread a tapped row led to.
    std::string threadID;
    kit::Value query;
    std::string typeName() const override { return "ThreadScreen"; }
};

// The screen that opened the forum.
class HomeScreen : public kit::ViewController, public cq::ForumOpener {
public:
    // Counts backPressed calls, so a test can see the list hand control back to the screen that
    // opened it.
    int exits = 0;
    void backPressed() override { ++exits; }
    std::string typeName() const override { return "HomeScreen"; }
};

// Builds one thread record whose post counts, poster and time are fixed. An empty title becomes
// "Thread <id>", so thread(3) is titled "Thread 3", the title tests tap rows by.
inline kit::Value thread(int id, std::string title = {})
{
    kit::Value t = kit::Value::object();
    t.set("thread_id", std::to_string(id));
    t.set("thread_title", title.empty() ? "Thread " + std::to_string(id) : title);
    t.set("post_username", "Olaf");
    t.set("post_lastposttime", "today");
    t.set("new_posts", 0);
    t.set("total_posts", 3);
    return t;
}

// Gives count records with IDs first through first+count-1: threads(11, 10) yields IDs 11 to 20,
// and a count of 0 yields an empty array.
inline kit::Value threads(int first, int count)
{
    kit::Value list = kit::Value::array();
    for (int i = first; i < first + count; ++i) {
        list.push(thread(i));
    }
    return list;
}

inline kit::Value forum(int id, std::string name)
{
    kit::Value f = kit::Value::object();
    f.set("id", std::to_string(id));
    f.set("name", std::move(name));
    return f;
}

// Wraps data in the envelope {success: true, data: ...} and serialises it as the JSON body of a
// fake reply.
inline FakeReply success(kit::Value data)
{
    kit::Value reply = kit::Value::object();
    reply.set("success", true);
    reply.set("data", std::move(data));
    return FakeReply::json(reply.toJson());
}

// total is reported apart from the list, so a reply can claim more threads than it carries; for
// example, 10 sent of 25 leaves a Load More button.
inline FakeReply forumReply(kit::Value threadList, int total, kit::Value forums = kit::Value::array())
{
    kit::Value data = kit::Value::object();
    data.set("forums", std::move(forums));
    data.set("threads", std::move(threadList));
    data.set("total_threads", total);
    return success(std::move(data));
}

// The failure envelope; the code key is written only when a code is given.
inline FakeReply failure(const std::string& message, std::optional<int> code = std::nullopt)
{
    kit::Value reply = kit::Value::object();
    reply.set("success", false);
    reply.set("message", message);
    if (code) {
        reply.set("code", *code);
    }
    return FakeReply::json(reply.toJson());
}

// The forum screen's tests: its routes mapped as the launch maps them, a
// vBulletin forum, and helpers to script list replies and read the table.
class ForumListFixture : public ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        // Only these routes are mapped by default; a test that opens other screens maps their
        // routes itself.
        mapStandardRoutes({ "lk://forumTableView/(initWithForumID:)", "lk://forumTableViewJump/(initWithForumIDJump:)", "*" });
        hub().setForumPlatform("vb40");
    }

    // Opens url, runs queued work until idle so the scripted reply is applied, then returns the
    // top screen as a list controller.
    std::shared_ptr<cq::ForumTableViewController> openList(std::string_view url)
    {
        open(url);
        runUntilIdle();
        return topScreen<cq::ForumTableViewController>();
    }

    // The answers to a command from now on, in turn; the last keeps answering.
    void answer(const std::string& cmd, std::initializer_list<FakeReply> replies)
    {
        // Replies already scripted for cmd, such as the one a subclass's SetUp adds, are dropped
        // first, so a test's answer replaces them instead of queueing behind them.
        transport().clearRepliesToCommand(cmd);
        for (const auto& reply : replies) {
            transport().replyToCommand(cmd, reply);
        }
    }

    // A missing field reads as "(absent)", so a failed comparison prints that text rather than
    // comparing against an empty optional.
    std::string field(const FakeRequest& request, const std::string& key) { return request.field(key).value_or("(absent)"); }

    // The rows' texts of every section, section titles first.
    std::vector<std::string> table()
    {
        std::vector<std::string> out;
        auto view = visibleTable();
        // view is tested in the loop condition, so with no visible table the result is an empty
        // vector.
        for (int s = 0; view && s < view->numberOfSections(); ++s) {
            out.push_back("== " + view->titleForHeaderInSection(s));
            for (auto& row : rowTexts(s)) {
                out.push_back(row);
            }
        }
        return out;
    }

    std::shared_ptr<cq::ButtonTableItem> viewingRow()
    {
        auto view = visibleTable();
        // The "Viewing" row is taken to be the last row of the last section; a table must be
        // visible and that section must hold at least one row.
        const int last = view->numberOfSections() - 1;
        return std::dynamic_pointer_cast<cq::ButtonTableItem>(view->objectAtIndexPath({ last, view->numberOfRowsInSection(last) - 1 }));
    }

    // Scrolls to the "Viewing" row and presses its button.
    bool pressLoadMore()
    {
        auto view = visibleTable();
        const int last = view->numberOfSections() - 1;
        // The row is scrolled into view without animation first, so its button exists on screen
        // when pressButton looks for it by title.
        view->scrollToRowAtIndexPath({ last, view->numberOfRowsInSection(last) - 1 }, kit::TableViewScrollPosition::Bottom, false);
        return pressButton("Load More Threads");
    }

    void mapThreadScreen()
    {
        // Each open of the thread route builds a fresh ThreadScreen that stores the route's ID and
        // query.
        navigator().map("lk://threadTableView/(initWithThreadID:)", [](const std::string& id, const kit::Value& query) {
            auto screen = std::make_shared<ThreadScreen>();
            screen->threadID = id;
            screen->query = query;
            return screen;
        });
    }
};

}
