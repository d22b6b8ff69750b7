#pragma once

namespace console {

// The drawer of a customer forum's vote badge: "<count> Votes", then its
// "[Vote]" button while a tap may vote, or "voting..." while a vote runs.
class VoteBadgeDrawer {
public:
    static void install();
};

}
