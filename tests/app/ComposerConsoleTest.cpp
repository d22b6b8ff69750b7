/*
 * Drives the composer through line scripts, typed as at a terminal, and checks both the printed
 * screens and the composer's state afterwards. The cases are choosing a thread prefix, attaching a
 * picture from a file path, and writing the body in the external editor named by VISUAL.
 */
#include "composer/ComposerFixture.h"

#include "LineScript.h"

#include "composer/CQMessageAdvancedController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using cq::CQMessageController;

// The composer used in line mode, as a person at a terminal would.
class ComposerConsoleTest : public cqtest::ComposerFixture {
protected:
    std::string runScript(const std::string& script) { return cqtest::runLineScript(script, 60); }
};

TEST_F(ComposerConsoleTest, ThePhonesPrefixSheetIsChosenWithItsOwnControls)
{
    auto composer = openNewThread([](CQMessageController& m) {
        kit::Array list;
        // The no-prefix entry comes first, and the field is expected to show it before any choice.
        for (const auto& [id, caption] : { std::pair { "__NOPREFIX__", "No Prefix" }, std::pair { "q", "Question" } }) {
            kit::Value entry = kit::Value::object();
            entry.set("prefixid", id);
            entry.set("prefixcaption", caption);
            list.push_back(entry);
        }
        m.setPrefixes(kit::Value(list));
    });
    const std::string printed = runScript("field 1 Question\npress Done\n");
    // Each script line is echoed as a numbered "==== n: command ====" header, so offsets in the
    // output tell which step printed what.
    const auto chosen = printed.find("==== 1: field 1 Question ====");
    const auto done = printed.find("==== 2: press Done ====");
    ASSERT_NE(done, std::string::npos) << printed;
    EXPECT_NE(printed.find("f1{No Prefix}"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<Cancel>"), std::string::npos) << printed;
    // Searched from step 1's header: the field shows the chosen caption only once it is chosen.
    EXPECT_NE(printed.find("f1{Question}", chosen), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Choose a Thread Prefix", done), std::string::npos) << "the sheet is gone\n" << printed;
    // The caption "Question" maps back to its id "q".
    EXPECT_EQ(composer->prefixIDToSend(), "q");
}

TEST_F(ComposerConsoleTest, APictureIsAttachedFromAFilePath)
{
    // The fake transport answers every upload with attachment id 3, which getAttachmentIDs must
    // then report.
    transport().replyToCommand("upload_attachment", cqtest::FakeReply::json(R"({"success":true,"data":{"attachmentid":3}})"));
    const auto picture = home() / "dot.png";
    // Written to dot.png; notes.txt beside it is a file that is not a picture.
    const char png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xf7\x03\x41\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    std::ofstream(picture, std::ios::binary).write(png, sizeof png - 1);
    std::ofstream(home() / "notes.txt") << "not a picture";
    auto composer = openComposer(kThreadID, [](CQMessageController& m) { m.setCanAttach(true); });
    // Three tries in order: a text file, a path that does not exist, then the picture. Only the
    // last reaches the upload.
    const std::string printed = runScript("press +\nopen 1\npicture " + (home() / "notes.txt").string() + "\npicture "
        + (home() / "missing.png").string() + "\npicture " + picture.string() + "\nwait\nback\n");
    EXPECT_NE(printed.find("notes.txt is not a JPEG, PNG or GIF picture"), std::string::npos) << printed;
    EXPECT_NE(printed.find("no picture file " + (home() / "missing.png").string()), std::string::npos) << printed;
    ASSERT_TRUE(composer->ac());
    ASSERT_EQ(composer->ac()->attachments().size(), 1u) << printed;
    EXPECT_EQ(composer->ac()->getAttachmentIDs(), (std::vector<std::string> { "3" }));
    const auto uploads = transport().requestsFor("upload_attachment");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].files.size(), 1u);
    EXPECT_EQ(uploads[0].files[0].fileName, "dot.png.jpg") << "the forum gets the file's own name, and the type it is sent as";
    EXPECT_NE(printed.find("Done Uploading"), std::string::npos) << printed;
    // Named as the forum gets it, in the advanced screen and in the composer.
    const auto back = printed.find("==== 7: back ====");
    ASSERT_NE(back, std::string::npos) << printed;
    EXPECT_NE(printed.rfind("dot.png.jpg", back), std::string::npos) << printed;
    EXPECT_NE(printed.find("Attached: dot.png.jpg", back), std::string::npos) << printed;
    EXPECT_NE(printed.find("Or type: picture PATH"), std::string::npos) << "the picker says how" << printed;
}

TEST_F(ComposerConsoleTest, TheBodyIsWrittenInTheUsersEditor)
{
    // Editors that type on the text's last line (as a user goes on where the
    // text ends), and that leave the text as it was.
    const auto adding = home() / "adding.sh";
    // This editor appends "Nice shot" to the end of the last line of the file it is given; the
    // other exits without touching it.
    std::ofstream(adding) << "#!/bin/sh\nsed -i '$ s/$/Nice shot/' \"$1\"\n";
    const auto leaving = home() / "leaving.sh";
    std::ofstream(leaving) << "#!/bin/sh\nexit 0\n";
    // The scripts must be executable to run as VISUAL.
    for (const auto& path : { adding, leaving })
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    // VISUAL is saved here and restored below, so later tests see the environment as it was.
    const char* saved = std::getenv("VISUAL");
    const std::optional<std::string> savedVisual = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        std::filesystem::path editor;
        const char* before;
        const char* after;
    };
    // Before and after for each editor. The words land after the quote's blank line, on the line
    // where the text ends, and an editor that changes nothing leaves the body as it was.
    const Case cases[] = {
        { adding, "", "Nice shot" },
        { adding, "[QUOTE]x[/QUOTE]\n\n", "[QUOTE]x[/QUOTE]\n\nNice shot" },
        { leaving, "[QUOTE]x[/QUOTE]\n\n", "[QUOTE]x[/QUOTE]\n\n" },
    };
    for (const auto& c : cases) {
        ::setenv("VISUAL", c.editor.c_str(), 1);
        auto composer = openComposer(kThreadID, [&](CQMessageController& m) { m.setBody(c.before); });
        const std::string printed = runScript("edit 1\n");
        EXPECT_EQ(composer->body(), c.after) << printed;
        EXPECT_TRUE(sendEnabled(*composer));
        // Dismissed so that each case opens a fresh composer.
        composer->dismiss(false);
    }
    if (savedVisual) {
        ::setenv("VISUAL", savedVisual->c_str(), 1);
    } else {
        ::unsetenv("VISUAL");
    }
}

}
