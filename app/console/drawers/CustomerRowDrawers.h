#pragma once

namespace console {

// The drawers of a customer forum's rows. The vote badge: "<count> Votes",
// and under it the "[Vote]" button while a tap may vote, or "voting..."
// while a vote runs. The picture row: "[picture: <name>]" when the package
// has the picture (pictures are not drawn), and nothing when it has none.
class CustomerRowDrawers {
public:
    static void install();
};

}
