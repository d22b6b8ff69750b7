/*
 * Builds on the screen-test world. Before each test it creates a resources folder with one
 * packaged picture under icons and a second copy just outside that folder, points CQ_RESOURCE_DIR
 * at the folder, and resets the bundle, image cache and loader. Afterwards it resets the cache and
 * loader again and puts the variable back to its earlier value, or removes it if there was none.
 * The PNG helpers give the tests known pictures to store and decode.
 */
#pragma once

#include "support/ScreenTest.h"

#include "kit/base/Bundle.h"
#include "kit/base/Value.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// Screen-test world plus a fresh image cache and loader, and a resources
// folder of the test's own for "bundle://" pictures.
class ImageFixture : public cqtest::ScreenTest {
protected:
    // A red 1x1 and a blue 4x4 PNG.
    static std::string dotPng()
    {
        static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xf7\x03\x41\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        // sizeof counts the literal's terminating zero, hence the -1; the explicit length also
        // keeps the embedded zero bytes that a plain char pointer constructor would stop at.
        return std::string(bytes, sizeof bytes - 1);
    }
    static std::string squarePng()
    {
        static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x02\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x10\x49\x44\x41\x54\x78\xda\x63\x60\x60\xf8\x8f\x84\x88\xe2\x00\x00\x8e\xb3\x0f\xf1\x5b\xa2\x80\xbc\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        return std::string(bytes, sizeof bytes - 1);
    }
    // Copies each char into Bytes, so the PNG strings can be handed to the cache and the decoder.
    static kit::Bytes bytesOf(const std::string& s) { return kit::Bytes(s.begin(), s.end()); }
    static kit::Image square() { return *kit::Image::decode(bytesOf(squarePng())); }

    void SetUp() override
    {
        ScreenTest::SetUp();
        // Saved so that TearDown can restore whatever value the process had, or unset the variable
        // if there was none.
        if (const char* old = std::getenv("CQ_RESOURCE_DIR")) savedResources_ = old;
        resources_ = home() / "resources";
        std::filesystem::create_directories(resources_ / "icons");
        write(resources_ / "icons" / "dot.png", dotPng());
        // Outside the resources folder: no "bundle://" name may reach it.
        write(home() / "secret.png", dotPng());
        // The overwrite flag of 1 replaces any value already set.
        setenv("CQ_RESOURCE_DIR", resources_.c_str(), 1);
        // Reset after the variable changes, so the main bundle, and the cache and loader reset
        // next, start from the new resources folder.
        kit::Bundle::resetMain();
        kit::ImageCache::resetShared();
        kit::ImageLoader::resetShared();
    }

    void TearDown() override
    {
        kit::ImageLoader::resetShared();
        kit::ImageCache::resetShared();
        if (savedResources_) {
            setenv("CQ_RESOURCE_DIR", savedResources_->c_str(), 1);
        } else {
            unsetenv("CQ_RESOURCE_DIR");
        }
        ScreenTest::TearDown();
    }

    static void write(const std::filesystem::path& path, const std::string& bytes)
    {
        // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of
        // the statement, so the file is complete before SetUp goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path resources_;

private:
    std::optional<std::string> savedResources_;
};
