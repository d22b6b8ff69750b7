/*
 * Checks lines::pictureName, which names a picture by its file with the extension and any scale
 * suffix removed. A picture named in the query comes before the script, and the script's name is
 * used when the query names none.
 */
#include "console/text/Lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinesTest, APictureIsNamedByItsFileAndAScriptByTheFileItServes)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        { "icon-back@2x.png", "icon-back" },
        { "bundle://Loomkit.bundle/images/brokenImage.png", "brokenImage" },
        { "http://f.example/colloquo/pictures/7/pier_at_noon.png", "pier_at_noon" },
        // A dot in the query is not the file's extension.
        { "http://f.example/colloquo/picture.php?id=1&url=meadow.png", "meadow" },
        { "http://f.example/colloquo/attachment.php?id=3&d=1.5", "attachment" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::lines::pictureName(c.path), c.name) << c.path;
}

}
