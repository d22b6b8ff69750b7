// How a screen is written and tested: a small list screen that opens the
// tapped fruit through its route, and a test that drives it as a user would.
#include "kit/base/URL.h"
#include "support/ScreenTest.h"

#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The list screen: one row per fruit. A row carries the URL it opens, with
// the outside text escaped as a query component.
class FruitListController : public kit::TableViewController {
public:
    FruitListController()
    {
        setTitle("Fruit");
        std::vector<std::shared_ptr<kit::Object>> rows;
        for (std::string name : { "Apple", "Blood Orange" }) {
            rows.push_back(kit::TableTextItem::make(name, "lk://fruit/" + kit::escapeQueryComponent(name)));
        }
        setDataSource(kit::TableListDataSource::make(std::move(rows)));
    }
};

// The detail screen, made by its route with the fruit's name.
class FruitViewController : public kit::ViewController {
public:
    explicit FruitViewController(const std::string& name) { setTitle(name); }
};

class ExampleScreenTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The application registers its routes at launch.
        navigator().map("lk://fruits", [](const std::string&, const kit::Value&) {
            return std::make_shared<FruitListController>();
        });
        navigator().map("lk://fruit/(initWithName:)", [](const std::string& name, const kit::Value&) {
            return std::make_shared<FruitViewController>(name);
        });
    }
};

TEST_F(ExampleScreenTest, TappingAFruitOpensItsPage)
{
    open("lk://fruits");
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Apple", "Blood Orange" }));

    ASSERT_TRUE(tapRowTitled("Blood Orange"));

    auto fruit = topScreen<FruitViewController>();
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(fruit->title(), "Blood Orange");
    EXPECT_EQ(navigator().URLForViewController(*fruit), "lk://fruit/Blood%20Orange");
}

}
