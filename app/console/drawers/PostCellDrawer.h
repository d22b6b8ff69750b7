#pragma once

namespace console {

// A post row (the thread, private-message and conversation screens) in the
// terminal:
//
//     [x] Olaf[1] · online                       Today 10:42 [menu][2]
//     Re: Tomatoes
//     the styled body, its links and pictures numbered
//     [picture 1][3] [picture 2][4]
//     the likes text
//     [ ] Select  [Quote] [Edit] [Like] [Report] [Share]
//
// The poster's number opens the profile (the avatar's tap), the menu's
// number opens or closes the button bar (the menu icon's tap; a private
// message has none), a picture's number taps its thumbnail. While the bar
// is up its buttons and its tick box ("Select") are pressed by title.
class PostCellDrawer {
public:
    static void install();
};

}
