#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Post bodies as forums send them, written here: chat with smileys and
// entities, quotes nested up to three deep, long links and bare addresses,
// pictures (some mapped to thumbnails), code, lists, colours, signatures,
// sloppy HTML and walls of text of about 5 KB. Always the same bodies.
std::vector<std::string> postCorpus(std::size_t count = 240);

// One body of about `bytes`, of all of the above.
std::string hugePost(std::size_t bytes);

// The image map the thread screen passes with the corpus bodies.
std::string corpusImageMap();

}
