/*
 * Checks the main Bundle's folders under the TempHome fixture's home. The documents and caches
 * folders are keyed by bundleName and the config folder by identifier. Folders are recomputed from
 * the environment at each call and created when asked for. The test also covers the private
 * temporary folder that resetMain removes, resource lookup confined to the CQ_RESOURCE_DIR folder,
 * and info values that setInfo overrides.
 */
#include "kit/base/Bundle.h"

#include "TempHome.h"

#include <fstream>

#include <sys/stat.h>

using kit::Bundle;

namespace {

class BundleTest : public TempHome { };

}

TEST_F(BundleTest, FoldersFollowTheEnvironmentAtEachCallAndAreCreated)
{
    Bundle& bundle = Bundle::main();
    EXPECT_EQ(bundle.documentsDir(), home / "data" / bundle.bundleName());
    EXPECT_EQ(bundle.cachesDir(), home / "cache" / bundle.bundleName());
    EXPECT_EQ(bundle.configDir(), home / "config" / bundle.identifier());
    // Asking for the documents folder also creates it on disk.
    EXPECT_TRUE(std::filesystem::is_directory(bundle.documentsDir()));

    // Without the XDG variables (or with a relative one) the HOME defaults apply.
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CACHE_HOME", "relative/path", 1);
    // A relative XDG_CACHE_HOME is ignored just like an unset XDG_DATA_HOME, so both fall back to
    // the HOME-based paths.
    EXPECT_EQ(bundle.documentsDir(), home / ".local/share" / bundle.bundleName());
    EXPECT_EQ(bundle.cachesDir(), home / ".cache" / bundle.bundleName());
}

TEST_F(BundleTest, TheTemporaryFolderIsPrivateStableAndGoneAfterReset)
{
    auto tmp = Bundle::main().temporaryDir();
    ASSERT_FALSE(tmp.empty());
    struct stat st {};
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    // The 0777 mask drops the file-type bits, so 0700 means the owner alone may read, write and
    // enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call returns the same path rather than making a new folder.
    EXPECT_EQ(Bundle::main().temporaryDir(), tmp);
    Bundle::resetMain();
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST_F(BundleTest, ResourcesAreFoundByNameAndTypeInsideTheResourceFolderOnly)
{
    auto dir = home / "res";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Localizable.strings") << "{}";
    std::ofstream(home / "secret.txt") << "x";
    ::setenv("CQ_RESOURCE_DIR", dir.c_str(), 1);

    Bundle& bundle = Bundle::main();
    EXPECT_EQ(bundle.resourceDir(), dir);
    EXPECT_EQ(bundle.pathForResource("Localizable", "strings"), dir / "Localizable.strings");
    // With an empty type, the name is taken as the whole file name.
    EXPECT_EQ(bundle.pathForResource("Localizable.strings", ""), dir / "Localizable.strings");
    EXPECT_FALSE(bundle.pathForResource("Missing", "png"));
    // "../secret" with type "txt" would reach home/secret.txt outside the resource folder, so it
    // is refused; an absolute path below is refused the same way.
    EXPECT_FALSE(bundle.pathForResource("../secret", "txt"));
    EXPECT_FALSE(bundle.pathForResource((home / "secret").string(), "txt"));
}

TEST_F(BundleTest, InfoValuesComeFromTheBuildAndTheEntryPoint)
{
    Bundle& bundle = Bundle::main();
    EXPECT_FALSE(bundle.shortVersion().empty());
    EXPECT_FALSE(bundle.bundleVersion().empty());
    std::string name = bundle.bundleName(), display = bundle.displayName(), id = bundle.identifier();
    bundle.setInfo("Slatewise", "Slatewise Forum", "com.example.slatewise");
    // setInfo takes effect at once, because the folder paths are derived from the current name and
    // identifier at each call.
    EXPECT_EQ(bundle.documentsDir(), home / "data" / "Slatewise");
    EXPECT_EQ(bundle.configDir(), home / "config" / "com.example.slatewise");
    // Restores the build's values so later tests see the original info.
    bundle.setInfo(name, display, id);
}
