/*
 * Checks kit::format, which fills printf-style specifiers from a list of arg values, with %@
 * taking any value. Formatting covers conversions, padding, positions and locale-independent
 * reals. It also checks that inserted text is never read as a format, that missing arguments give
 * empty output and that huge widths are capped. kit::localized is checked against a
 * Localizable.strings JSON table found through CQ_RESOURCE_DIR. The fixture resets localization
 * after each test so a table loaded from the temporary home does not carry over.
 */
#include "kit/base/Localization.h"

#include "TempHome.h"

#include <clocale>
#include <fstream>

using kit::arg;
using kit::format;

namespace {

class LocalizationTest : public TempHome {
protected:
    void TearDown() override
    {
        // Drops the loaded table before the base fixture tears down the home it came from.
        kit::resetLocalization();
        TempHome::TearDown();
    }
};

}

TEST(Format, FillsEachSpecifierFromItsArgument)
{
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    // Worked cases: -1 under %u gives 4294967295, 2^32 - 1. 2^40 under %d gives 1099511627776
    // uncut. 2.345 with %.2f gives 2.35, and 2.5 with %.0f gives 2. %5@ right-aligns "ab" in five
    // columns while %-3d left-aligns. %x is left as written and uses no argument, so 5 goes to %d.
    const std::vector<Case> cases = {
        { "object", format("%@/colloquo/request.php", { arg("http://f.example") }), "http://f.example/colloquo/request.php" },
        { "route", format("lk://threadTableView/%@?title=%@&announcement=%d%@", { arg("12"), arg("Hi"), arg(0), arg("") }),
            "lk://threadTableView/12?title=Hi&announcement=0" },
        { "unsigned seed", format("imageThumbnailClicked-%u", { arg(4000000000u) }), "imageThumbnailClicked-4000000000" },
        { "negative as unsigned", format("%u", { arg(-1) }), "4294967295" },
        { "long forms", format("%ld %lld %lu %i", { arg(-5L), arg(1LL << 40), arg(7UL), arg(3) }), "-5 1099511627776 7 3" },
        { "64-bit under %d is not cut", format("%d", { arg(1LL << 40) }), "1099511627776" },
        { "real", format("%f", { arg(1.5) }), "1.500000" },
        { "precision", format("%.2f MB", { arg(2.345) }), "2.35 MB" },
        { "zero precision", format("%.0f", { arg(2.5) }), "2" },
        { "percent", format("100%% of %d", { arg(3) }), "100% of 3" },
        { "numbers under %@", format("%@ %@ %@", { arg(7), arg(2.5), arg(9u) }), "7 2.5 9" },
        { "string under %d reads its number", format("%d", { arg("42abc") }), "42" },
        { "width and zero padding", format("%02d:%02d|%5@|%-3d|", { arg(5), arg(7), arg("ab"), arg(1) }), "05:07|   ab|1  |" },
        { "positional", format("%2$@ %1$@", { arg("a"), arg("b") }), "b a" },
        { "unknown conversion stays", format("%x %d", { arg(5) }), "%x 5" },
        { "trailing percent stays", format("50%", {}), "50%" },
        { "null C string", format("%@", { arg(static_cast<const char*>(nullptr)) }), "(null)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(Format, NeverReadsOutsideTextAsAFormatNorPastItsArguments)
{
    // A hostile title full of specifiers is inserted as it stands.
    EXPECT_EQ(format("Title: %@ (%d)", { arg("%@%n%s%d%99999f%1$@"), arg(3) }), "Title: %@%n%s%d%99999f%1$@ (3)");
    // Surplus specifiers stay empty instead of reading what is not there.
    EXPECT_EQ(format("%@-%d-%u-%f-%3$@", { arg("only") }), "only----");
    EXPECT_EQ(format("%@", {}), "");
    // Absurd widths and precisions are capped instead of allocating without bound.
    EXPECT_LE(format("%999999999d", { arg(1) }).size(), 1001u);
}

TEST(Format, RealsUseAPointWhateverTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    bool commaLocale = false;
    // Tries common locales that use a comma as the decimal separator, keeping the first one that
    // is installed.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8" }) {
        if (std::setlocale(LC_NUMERIC, name)) {
            commaLocale = true;
            break;
        }
    }
    // The check runs whether or not a comma locale was found.
    EXPECT_EQ(format("%.1f|%f|%@", { arg(0.5), arg(-2.0), arg(0.25) }), "0.5|-2.000000|0.25");
    // The old locale is restored before any skip, so later tests see the original numeric locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!commaLocale) {
        GTEST_SKIP() << "no comma locale installed; checked in the C locale only";
    }
}

TEST_F(LocalizationTest, TextsComeFromTheStringsTableAndMissingOnesAnswerTheirKey)
{
    auto dir = home / "res";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Localizable.strings") << R"({"Loading...":"Chargement...","__CQ_POSTS":"posts","Bad":5})";
    ::setenv("CQ_RESOURCE_DIR", dir.c_str(), 1);
    // The reset makes the next lookup load the table from the new CQ_RESOURCE_DIR.
    kit::resetLocalization();
    EXPECT_EQ(kit::localized("Loading..."), "Chargement...");
    EXPECT_EQ(kit::localized("__CQ_POSTS"), "posts");
    // A key missing from the table answers itself, specifiers included.
    EXPECT_EQ(kit::localized("Connection error: %@"), "Connection error: %@");
    EXPECT_EQ(kit::localized("Bad"), "Bad"); // a non-text entry is ignored

    // Without any table every key answers itself.
    ::setenv("CQ_RESOURCE_DIR", (home / "none").c_str(), 1);
    kit::resetLocalization();
    EXPECT_EQ(kit::localized("Loading..."), "Loading...");
}
