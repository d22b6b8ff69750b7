#pragma once

namespace sample {

class SampleForum;

// The web pages of threads that the thread screen and in-forum links open:
// "showthread.php?t=N" (and "tid=N"), "viewtopic.php?t=N", and either of
// them with "p=N" for the thread holding post N; "threads/N/" (the
// "thread_link" of XenForo and vBulletin 5), IP.Board's
// "index.php?/topic/N-/", and the announcement pages "announcement.php?f=N"
// (a forum's announcements) and "announcements.php?aid=N". A page is what a
// guest sees: the thread's title and its posts, oldest first; an unknown or
// deleted thread is a 404 page, one of a protected forum a 403 page.
class ThreadPages {
public:
    static void install(SampleForum& forum);
};

}
