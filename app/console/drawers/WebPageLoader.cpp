/*
 * Keeps one entry per web view it is asked about, keyed by the view's address and checked against
 * a weak pointer, recording the load it last began and the page that came of it. pageFor restarts
 * an entry whenever the view's load count differs from the entry's: start either parses the HTML
 * the view already holds or sends a GET through the shared HTTP client's transport, and finished
 * turns the reply into text. Either way endLoad tells the view on the main run loop. Entries whose
 * view is gone are dropped, with their fetches cancelled, on every lookup.
 */
#include "console/drawers/WebPageLoader.h"

#include "kit/base/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/WebView.h"

#include <algorithm>
#include <cctype>

namespace console {

// The done handlers capture this loader, so running fetches are cancelled before it goes.
WebPageLoader::~WebPageLoader()
{
    for (auto& e : entries_)
        if (e.task && e.transport)
            e.transport->cancel(e.task);
}

bool WebPageLoader::busy() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.task != 0; });
}

void WebPageLoader::prune()
{
    // Runs before each lookup, so a new view at the address of a freed one gets a fresh entry
    // rather than the old page.
    std::erase_if(entries_, [](Entry& e) {
        if (!e.view.expired())
            return false;
        if (e.task && e.transport)
            e.transport->cancel(e.task);
        return true;
    });
}

WebPageLoader::Entry& WebPageLoader::entryFor(const std::shared_ptr<kit::WebView>& view)
{
    prune();
    for (auto& e : entries_)
        if (e.key == view.get())
            return e;
    Entry e;
    e.view = view;
    e.key = view.get();
    entries_.push_back(std::move(e));
    return entries_.back();
}

const WebPageLoader::Page& WebPageLoader::pageFor(const std::shared_ptr<kit::WebView>& view)
{
    Entry& entry = entryFor(view);
    // A new entry holds -1; any other mismatch means the view was given another load, which
    // replaces the old fetch and page.
    if (entry.loadCount != view->loadCount())
        start(entry, view);
    return entry.page;
}

void WebPageLoader::start(Entry& entry, const std::shared_ptr<kit::WebView>& view)
{
    if (entry.task && entry.transport)
        entry.transport->cancel(entry.task);
    entry.task = 0;
    entry.loadCount = view->loadCount();
    entry.page = Page {};
    const std::string& url = view->requestURL();
    // Only http and https addresses are fetched; a view that already has HTML, or any other
    // address, is parsed at once from html().
    const bool fetch = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!view->html().empty() || !fetch) {
        entry.page.text = HtmlText::parse(view->html(), view->baseURL());
        entry.page.state = Page::State::Loaded;
        view->setDocumentTitle(entry.page.text.title());
        // endLoad posts, so even this immediate case ends the load from the main loop, after
        // pageFor has returned.
        if (view->isLoading())
            endLoad(entry.view, entry.loadCount, true, {});
        return;
    }
    kit::TransportRequest request;
    request.url = url;
    request.method = kit::HttpMethod::Get;
    request.userAgent = kit::HttpClient::userAgent();
    entry.transport = kit::HttpClient::shared().transport();
    // The handler captures the key and load count rather than the entry, because entries_ can
    // reallocate or lose the entry before the reply comes.
    const kit::WebView* key = entry.key;
    const int loadCount = entry.loadCount;
    kit::TransportHandlers handlers;
    handlers.done = [this, key, loadCount](kit::TransportResult result) { finished(key, loadCount, std::move(result)); };
    entry.task = entry.transport->start(std::move(request), std::move(handlers));
}

void WebPageLoader::finished(const kit::WebView* key, int loadCount, kit::TransportResult result)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
    // Drops a reply for a view no longer tracked, or for a load that a later start replaced.
    if (it == entries_.end() || it->loadCount != loadCount)
        return;
    it->task = 0;
    // Statuses of 400 and up fail as, for example, "HTTP status 404"; no reply at all fails with
    // the transport's error description.
    if (result.reply && result.reply->status() < 400) {
        const auto& reply = *result.reply;
        std::string base = reply.url();
        if (base.empty())
            if (auto v = it->view.lock())
                base = v->requestURL();
        std::string type = reply.contentType();
        // Lowercased so "Text/HTML; charset=utf-8" matches the text/html prefix; types containing
        // xml, or none at all, are parsed as HTML, other text/ types are shown plain, and anything
        // else shows only its type, as "[image/png]".
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (type.rfind("text/html", 0) == 0 || type.find("xml") != std::string::npos || type.empty())
            it->page.text = HtmlText::parse(reply.text(), base);
        else if (type.rfind("text/", 0) == 0)
            it->page.text = HtmlText::plain(reply.text());
        else
            it->page.text = HtmlText::plain("[" + type + "]");
        it->page.state = Page::State::Loaded;
        if (auto v = it->view.lock())
            v->setDocumentTitle(it->page.text.title());
        endLoad(it->view, loadCount, true, {});
    } else {
        it->page.state = Page::State::Failed;
        it->page.error = result.reply ? "HTTP status " + std::to_string(result.reply->status()) : result.error->description;
        endLoad(it->view, loadCount, false, it->page.error);
    }
}

void WebPageLoader::endLoad(const std::weak_ptr<kit::WebView>& view, int loadCount, bool ok, std::string error)
{
    kit::RunLoop::main().post([view, loadCount, ok, error = std::move(error)] {
        auto v = view.lock();
        // Ignored when the view is gone, has started another load since, or is no longer loading.
        if (!v || v->loadCount() != loadCount || !v->isLoading())
            return;
        if (ok)
            v->finishLoad();
        else
            v->failLoad(error);
    });
}

}
