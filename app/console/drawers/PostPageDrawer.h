#pragma once

namespace console {

// A post on its own (the single-post view shows it as a web page) drawn by
// the thread's styled-text engine, so that it looks as it does in its
// thread: quotes in boxes, smileys by name, the same wrapping. Its links are
// followed through the page, whose screen decides where they lead.
class PostPageDrawer {
public:
    static void install();
};

}
