/*
 * Checks the shared image cache's two levels. Decoded pictures are held in memory under a byte
 * budget with least-recently-used eviction. Raw data is written to files in the bundle's caches
 * folder, under a size budget and an age limit, and the least recent files go first as judged by
 * their modification time. Bundle URLs resolve only inside the fixture's resources folder.
 * resetShared acts as an app restart: memory is lost while the files stay.
 */
#include "ImageFixture.h"

namespace {

using kit::ImageCache;

class ImageCacheTest : public ImageFixture { };

TEST_F(ImageCacheTest, AStoredPictureComesBackFromMemoryAndAfterARestartFromDisk)
{
    ImageCache& cache = ImageCache::shared();
    // Memory holds the decoded image and the disk holds the encoded bytes, so each is stored
    // separately.
    cache.storeImage(square(), "http://f.example/a.png");
    cache.storeData(bytesOf(squarePng()), "http://f.example/a.png");
    // Passing false limits the lookup to memory.
    ASSERT_TRUE(cache.imageForURL("http://f.example/a.png", false));
    EXPECT_TRUE(std::filesystem::is_regular_file(cache.pathForURL("http://f.example/a.png")));
    EXPECT_EQ(cache.folder(), kit::Bundle::main().cachesDir() / "Images");

    ImageCache::resetShared();
    ImageCache& fresh = ImageCache::shared();
    EXPECT_FALSE(fresh.imageForURL("http://f.example/a.png", false)) << "memory does not survive";
    // Without the flag, the lookup falls back to the file and decodes it.
    auto fromDisk = fresh.imageForURL("http://f.example/a.png");
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->width(), 4);
    EXPECT_EQ(fresh.memoryCount(), 1u) << "the disk copy is kept in memory once read";
    EXPECT_FALSE(fresh.imageForURL("http://f.example/other.png"));
}

TEST_F(ImageCacheTest, BundleNamesReachPackagedPicturesOnly)
{
    struct Case {
        const char* url;
        bool found;
    };
    // Only names that stay inside the resources folder once . and .. are resolved are found;
    // upward escapes, absolute paths and an empty name are not, even though the fixture put
    // secret.png just outside the folder.
    const Case cases[] = {
        { "bundle://icons/dot.png", true },
        { "bundle://icons/./dot.png", true },
        { "bundle://icons/missing.png", false },
        { "bundle://../secret.png", false },
        { "bundle://icons/../../secret.png", false },
        { "bundle:///etc/hostname", false },
        { "bundle://", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ImageCache::shared().imageForURL(c.url).has_value(), c.found);
        // hasImageForURL must agree with a full lookup for every case.
        EXPECT_EQ(ImageCache::shared().hasImageForURL(c.url), c.found);
    }
}

TEST_F(ImageCacheTest, RemoveAllEmptiesMemoryAndDeletesTheDiskCopyUnlessAskedNotTo)
{
    ImageCache& cache = ImageCache::shared();
    for (const char* url : { "http://f.example/a.png", "http://f.example/b.png" }) {
        cache.storeImage(square(), url);
        cache.storeData(bytesOf(squarePng()), url);
    }

    // false keeps the disk copies, so memory and its byte count drop to zero while the data can
    // still be read.
    cache.removeAll(false);
    EXPECT_EQ(cache.memoryCount(), 0u);
    EXPECT_EQ(cache.byteCount(), 0u);
    EXPECT_TRUE(cache.dataForURL("http://f.example/a.png"));

    cache.removeAll();
    EXPECT_FALSE(cache.dataForURL("http://f.example/a.png"));
    EXPECT_FALSE(cache.imageForURL("http://f.example/b.png"));
    // The default call removes the folder itself, not just its files.
    EXPECT_FALSE(std::filesystem::exists(cache.folder()));

    // Storing again after the folder went works.
    cache.storeData(bytesOf(squarePng()), "http://f.example/a.png");
    EXPECT_TRUE(cache.imageForURL("http://f.example/a.png"));
}

TEST_F(ImageCacheTest, TheMemoryBudgetLetsTheLeastRecentlyUsedGo)
{
    ImageCache& cache = ImageCache::shared();
    const auto each = square().byteCount();
    // Two and a half pictures' worth, so two fit and a third forces an eviction.
    cache.setMaxByteCount(each * 2 + each / 2); // two pictures
    cache.storeImage(square(), "a");
    cache.storeImage(square(), "b");
    ASSERT_TRUE(cache.imageForURL("a", false)); // a is now the most recent
    // Storing c goes over the budget; b, untouched since it was stored, is the least recent and
    // goes.
    cache.storeImage(square(), "c");

    EXPECT_TRUE(cache.hasImageForURL("a", false));
    EXPECT_FALSE(cache.hasImageForURL("b", false));
    EXPECT_TRUE(cache.hasImageForURL("c", false));
    EXPECT_EQ(cache.byteCount(), each * 2);

    // A budget one byte below a single picture evicts everything, including the most recent.
    cache.setMaxByteCount(each - 1);
    EXPECT_EQ(cache.memoryCount(), 0u) << "a picture above the whole budget is not kept";
}

TEST_F(ImageCacheTest, TheDiskCopiesKeepToTheirBudgetAndAgeTheLeastRecentlyUsedLeavingFirst)
{
    ImageCache& cache = ImageCache::shared();
    // With 100-byte files and a budget of 250, two files fit and a third forces the least recent
    // out.
    const kit::Bytes hundred(100, 'x');
    const auto now = std::filesystem::file_time_type::clock::now();
    // The disk cache judges use by each file's modification time, so setting that time ages a
    // file.
    const auto lastUsed = [&cache](const char* url, std::filesystem::file_time_type when) {
        std::filesystem::last_write_time(cache.pathForURL(url), when);
    };
    const auto onDisk = [&cache](const char* url) { return std::filesystem::exists(cache.pathForURL(url)); };

    cache.setMaxDiskBytes(250);
    cache.storeData(hundred, "a");
    cache.storeData(hundred, "b");
    lastUsed("a", now - std::chrono::hours(2));
    lastUsed("b", now - std::chrono::hours(1));
    // Reading a refreshes its time, which leaves b, an hour old, as the least recent when c pushes
    // the total past 250.
    ASSERT_TRUE(cache.dataForURL("a")); // a read makes a the most recent
    cache.storeData(hundred, "c");
    EXPECT_TRUE(onDisk("a"));
    EXPECT_FALSE(onDisk("b"));
    EXPECT_TRUE(onDisk("c"));

    // Unused for longer than the age (here: since before a restart): gone
    // at the next write, however small.
    lastUsed("a", now - ImageCache::kDefaultMaxDiskAge - std::chrono::hours(1));
    // A separate instance on the same folder; its first write removes the aged file even though a,
    // c and d total only 201 bytes, well within the budget.
    ImageCache restarted;
    restarted.storeData(kit::Bytes(1, 'x'), "d");
    EXPECT_FALSE(onDisk("a"));
    EXPECT_TRUE(onDisk("c"));
    EXPECT_TRUE(onDisk("d"));

    // Lowering the budget to 50 trims at once without a write: c at 100 bytes goes, while d at 1
    // byte stays.
    restarted.setMaxDiskBytes(50);
    EXPECT_FALSE(onDisk("c")) << "a smaller budget applies at once";
    EXPECT_TRUE(onDisk("d"));
}

TEST_F(ImageCacheTest, WritesKeepTheBudgetWithoutListingTheFolderEachTime)
{
    ImageCache& cache = ImageCache::shared();
    cache.setMaxDiskBytes(1000);
    // diskScans counts folder listings; a hundred writes must not add any.
    const auto scans = cache.diskScans();
    // A photo thread of a hundred pictures.
    for (int i = 0; i < 100; ++i) {
        cache.storeData(kit::Bytes(100, 'x'), "p" + std::to_string(i));
    }
    EXPECT_EQ(cache.diskScans(), scans);
    std::size_t onDisk = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache.folder())) {
        onDisk += entry.is_regular_file() ? 1 : 0;
    }
    // A budget of 1000 over 100-byte files leaves the ten newest, so p99 stays and p89 is gone.
    EXPECT_EQ(onDisk, 10u);
    EXPECT_TRUE(std::filesystem::exists(cache.pathForURL("p99")));
    EXPECT_FALSE(std::filesystem::exists(cache.pathForURL("p89")));
}

}
