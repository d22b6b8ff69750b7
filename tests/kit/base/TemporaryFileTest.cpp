#include "kit/base/TemporaryFile.h"

#include "TempHome.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

class TemporaryFileTest : public TempHome { };

TEST_F(TemporaryFileTest, TheFileIsPrivateUnguessableHoldsTheBytesAndGoesWithItsOwner)
{
    const kit::Bytes bytes { 0x89, 'P', 'N', 'G', 0, 1, 2 };
    auto first = kit::TemporaryFile::write(bytes, "image-", ".png");
    auto second = kit::TemporaryFile::write(bytes, "image-", ".png");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());

    const auto path = first->path();
    EXPECT_EQ(path.parent_path(), kit::Bundle::main().temporaryDir());
    const std::string name = path.filename().string();
    EXPECT_EQ(name.rfind("image-", 0), 0u);
    EXPECT_EQ(name.size(), std::string("image-XXXXXX.png").size());
    EXPECT_EQ(path.extension(), ".png");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::ifstream in(path, std::ios::binary);
    const kit::Bytes read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, bytes);

    first.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(second->path()));
}

}
