#pragma once

#include "console/drawers/HtmlText.h"

#include "kit/net/Transport.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class WebView;
}

namespace console {

// The kit's web views record what they were asked to show and render
// nothing; the presenter fetches their pages, reads them as text and ends
// their loads (finished or failed), as the platform's page would.
class WebPageLoader {
public:
    struct Page {
        enum class State { Loading, Loaded, Failed };
        State state = State::Loading;
        HtmlText text;
        std::string error;
    };

    WebPageLoader() = default;
    ~WebPageLoader();
    WebPageLoader(const WebPageLoader&) = delete;
    WebPageLoader& operator=(const WebPageLoader&) = delete;

    // The page the view shows now; its first look starts the fetch. The
    // view hears of the end from the main loop, never from inside this call.
    const Page& pageFor(const std::shared_ptr<kit::WebView>& view);
    // Whether a fetch is running.
    bool busy() const;

private:
    struct Entry {
        std::weak_ptr<kit::WebView> view;
        const kit::WebView* key = nullptr;
        int loadCount = -1;
        Page page;
        kit::Transport::TaskId task = 0;
        std::shared_ptr<kit::Transport> transport;
    };

    Entry& entryFor(const std::shared_ptr<kit::WebView>& view);
    void start(Entry& entry, const std::shared_ptr<kit::WebView>& view);
    void finished(const kit::WebView* key, int loadCount, kit::TransportResult result);
    static void endLoad(const std::weak_ptr<kit::WebView>& view, int loadCount, bool ok, std::string error);
    void prune();

    std::vector<Entry> entries_;
};

}
