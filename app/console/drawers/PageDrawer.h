#pragma once

namespace console {

// The drawer of web pages: the address, then the page read as text with
// numbered links, fetched by the presenter's page loader.
class PageDrawer {
public:
    static void install();
};

}
