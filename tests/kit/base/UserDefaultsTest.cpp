#include "kit/base/UserDefaults.h"

#include "kit/base/Log.h"

#include "TempHome.h"

#include <fstream>
#include <thread>

#include <sys/stat.h>

using kit::UserDefaults;
using kit::Value;

namespace {

class UserDefaultsTest : public TempHome {
protected:
    std::filesystem::path file() const { return home / "config" / "app" / "defaults.json"; }
};

}

TEST_F(UserDefaultsTest, SavedValuesSurviveANewInstanceWhileRegisteredOnesDoNot)
{
    {
        UserDefaults defaults(file());
        defaults.registerDefaults(Value::object().set("CQ_FONTSIZE", 2).set("CQ_JUMPTO", 1));
        defaults.setObject("CQ_JUMPTO", 3);
        defaults.setObject("CQ_USERNAME", "alice");
        EXPECT_EQ(defaults.integerForKey("CQ_FONTSIZE"), 2);
        EXPECT_EQ(defaults.integerForKey("CQ_JUMPTO"), 3);
        EXPECT_TRUE(defaults.synchronize());
    }
    UserDefaults again(file());
    EXPECT_TRUE(again.objectForKey("CQ_FONTSIZE").isAbsent());
    EXPECT_EQ(again.integerForKey("CQ_JUMPTO"), 3);
    EXPECT_EQ(again.stringForKey("CQ_USERNAME"), "alice");

    // Removing an application value uncovers the registered one.
    again.registerDefaults(Value::object().set("CQ_JUMPTO", 1));
    again.removeObject("CQ_JUMPTO");
    EXPECT_EQ(again.integerForKey("CQ_JUMPTO"), 1);
    again.setObject("CQ_USERNAME", nullptr);
    EXPECT_TRUE(again.objectForKey("CQ_USERNAME").isAbsent());
}

TEST_F(UserDefaultsTest, EveryKindOfValueRoundTripsThroughTheFileIncludingData)
{
    const Value stored = Value::object()
                             .set("bytes", kit::Bytes { 0, 1, 0xfe, 0xff })
                             .set("real", 2.0)
                             .set("flag", true)
                             .set("cookies", Value::array().push(Value::object().set("blob", kit::Bytes { 'x' })))
                             // The program's own objects that look like the data tag stay objects.
                             .set("lookalike", Value::object().set("__data__", "AAAA"))
                             .set("wrapped", Value::object().set("__object__", Value::object()));
    {
        UserDefaults defaults(file());
        for (const auto& [key, value] : stored.dict()) {
            defaults.setObject(key, value);
        }
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults again(file());
    for (const auto& [key, value] : stored.dict()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(again.objectForKey(key), value);
        EXPECT_EQ(again.objectForKey(key).type(), value.type());
    }
    EXPECT_TRUE(again.objectForKey("cookies")[0]["blob"].isData());
    EXPECT_TRUE(again.objectForKey("lookalike")["__data__"].isString());
}

TEST_F(UserDefaultsTest, TheFileIsPrivateAndReplacedAtomically)
{
    UserDefaults defaults(file());
    defaults.setObject("k", 1);
    ASSERT_TRUE(defaults.synchronize());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ino_t before = st.st_ino;

    defaults.setObject("k", 2);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(st.st_ino, before); // a new file renamed into place, not rewritten
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

TEST_F(UserDefaultsTest, UnsavedChangesAreWrittenWhenTheInstanceGoesAway)
{
    {
        UserDefaults defaults(file());
        defaults.setObject("late", "kept");
    }
    EXPECT_EQ(UserDefaults(file()).stringForKey("late"), "kept");
}

TEST_F(UserDefaultsTest, ADamagedFileIsIgnoredAndLiveObjectsAreRefused)
{
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file()) << "{\"half\": ";
    std::string log;
    kit::Log::captureTo(&log);
    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.dictionaryRepresentation().dict().empty());
    defaults.setObject("view", std::make_shared<kit::Object>());
    kit::Log::captureTo(nullptr);
    EXPECT_TRUE(defaults.objectForKey("view").isAbsent());
    EXPECT_NE(log.find("WARNING"), std::string::npos);
}

TEST_F(UserDefaultsTest, StandardLivesUnderTheConfigFolderOfTheBundleIdentifier)
{
    UserDefaults::resetStandard();
    UserDefaults::standard().setObject("CQ_VERSION", "3.2");
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(UserDefaults::standard().file(), home / "config" / kit::Bundle::main().identifier() / "defaults.json");
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().stringForKey("CQ_VERSION"), "3.2");
    UserDefaults::resetStandard();
}

TEST_F(UserDefaultsTest, ASecondThreadMayWriteWhileTheMainThreadReadsAndSaves)
{
    UserDefaults defaults(file());
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            defaults.setObject("counter", i);
        }
    });
    for (int i = 0; i < 20; ++i) {
        (void)defaults.integerForKey("counter");
        EXPECT_TRUE(defaults.synchronize());
    }
    writer.join();
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(file()).integerForKey("counter"), 199);
}
