#include "kit/base/Value.h"

#include <gtest/gtest.h>

#include <limits>

using kit::Value;

namespace {

struct Coercion {
    const char* name;
    Value value;
    std::int64_t asInt;
    bool asBool;
    std::string asString;
    double asDouble;
};

class Widget : public kit::Object { };

}

TEST(Value, LenientReadersCoerceEveryTypeAsThePlatformDid)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Coercion> table = {
        { "absent", Value(), 0, false, "", 0 },
        { "null", Value(nullptr), 0, false, "", 0 },
        { "true", Value(true), 1, true, "1", 1 },
        { "false", Value(false), 0, false, "0", 0 },
        { "int", Value(42), 42, true, "42", 42 },
        { "negative int", Value(-7), -7, true, "-7", -7 },
        { "zero", Value(0), 0, false, "0", 0 },
        { "real truncates", Value(3.99), 3, true, "3.99", 3.99 },
        { "negative real truncates toward zero", Value(-2.5), -2, true, "-2.5", -2.5 },
        { "real without fraction", Value(5.0), 5, true, "5", 5 },
        { "small real is true", Value(0.25), 0, true, "0.25", 0.25 },
        { "huge real clamps", Value(1e300), max, true, "1e+300", 1e300 },
        { "digits", Value("123"), 123, true, "123", 123 },
        { "leading blanks and sign", Value("  -45abc"), -45, true, "  -45abc", -45 },
        { "plus sign", Value("+8"), 8, true, "+8", 8 },
        { "letters first", Value("abc12"), 0, false, "abc12", 0 },
        { "empty", Value(""), 0, false, "", 0 },
        { "decimal text", Value("2.75"), 2, true, "2.75", 2.75 },
        { "YES", Value("YES"), 0, true, "YES", 0 },
        { "yes", Value("yes"), 0, true, "yes", 0 },
        { "true text", Value("true"), 0, true, "true", 0 },
        { "T", Value("T"), 0, true, "T", 0 },
        { "no", Value("no"), 0, false, "no", 0 },
        { "false text", Value("false"), 0, false, "false", 0 },
        { "leading zeros then digit", Value("007"), 7, true, "007", 7 },
        { "only zeros", Value("000"), 0, false, "000", 0 },
        { "signed zero then digit", Value(" -0009"), -9, true, " -0009", -9 },
        { "overflowing digits clamp", Value("99999999999999999999"), max, true, "99999999999999999999", 1e20 },
        { "array", Value(kit::Array { Value(1) }), 0, false, "", 0 },
        { "object", Value::object(), 0, false, "", 0 },
        { "data", Value(kit::Bytes { 1, 2 }), 0, false, "", 0 },
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.int64Value(), c.asInt);
        EXPECT_EQ(c.value.boolValue(), c.asBool);
        EXPECT_EQ(c.value.stringValue(), c.asString);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.asDouble);
    }
}

TEST(Value, IntValueClampsToTheIntRangeInsteadOfWrapping)
{
    EXPECT_EQ(Value("9999999999").intValue(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-9999999999LL).intValue(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value("9999999").intValue(), 9999999);
}

TEST(Value, TypePredicatesCountBoolsAsNumbersAndTellAbsentFromNull)
{
    Value reply = Value::object().set("count", nullptr).set("ok", true);
    EXPECT_TRUE(reply.has("count"));
    EXPECT_TRUE(reply["count"].isNull());
    EXPECT_FALSE(reply["count"].isAbsent());
    EXPECT_FALSE(reply.has("missing"));
    EXPECT_TRUE(reply["missing"].isAbsent());
    EXPECT_TRUE(reply["missing"].isNil());
    EXPECT_TRUE(reply["ok"].isNumber());
    EXPECT_TRUE(Value(2.5).isNumber());
    EXPECT_FALSE(Value("2").isNumber());
}

TEST(Value, LookupsOfMissingKeysIndexesOrWrongTypesYieldAbsentWithoutThrowing)
{
    Value list = Value::array().push(1).push("two");
    EXPECT_EQ(list[1].string(), "two");
    EXPECT_TRUE(list[2].isAbsent());
    EXPECT_TRUE(list[-1].isAbsent());
    EXPECT_TRUE(list["key"].isAbsent());
    EXPECT_TRUE(Value("text")[0].isAbsent());
    EXPECT_TRUE(Value()["a"]["b"][3].isAbsent());
    EXPECT_EQ(Value(5).string(), "");
    EXPECT_TRUE(Value(5).items().empty());
    EXPECT_EQ(Value(5).size(), 0u);
}

TEST(Value, ObjectsKeepInsertionOrderAndReplaceInPlace)
{
    Value v;
    v.set("b", 1).set("a", 2).set("c", 3).set("a", 4);
    EXPECT_EQ(v.keys(), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(v["a"].intValue(), 4);
    EXPECT_TRUE(v.erase("b"));
    EXPECT_FALSE(v.erase("b"));
    EXPECT_EQ(v.keys(), (std::vector<std::string> { "a", "c" }));
}

TEST(Value, MutationTurnsNilIntoContainersButLeavesOtherTypesAlone)
{
    Value null(nullptr);
    null.push(1);
    EXPECT_TRUE(null.isArray());
    Value text("keep");
    text.set("k", 1);
    text.push(2);
    EXPECT_EQ(text, Value("keep"));
    EXPECT_EQ(text.mutableDict(), nullptr);
}

TEST(Value, EqualityComparesNumbersByValueAndObjectsRegardlessOfOrder)
{
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(true), Value(1));
    EXPECT_EQ(Value::object().set("a", 1).set("b", 2), Value::object().set("b", 2).set("a", 1));
    EXPECT_NE(Value::object().set("a", 1), Value::object().set("a", 1).set("b", 2));
    EXPECT_NE(Value(), Value(nullptr));
}

TEST(Value, RefsCarryLiveObjectsAndCastBackToTheirClass)
{
    auto widget = std::make_shared<Widget>();
    Value query = Value::object().set("item", widget);
    EXPECT_TRUE(query["item"].isRef());
    EXPECT_EQ(query["item"].refAs<Widget>(), widget);
    EXPECT_EQ(Value("x").ref(), nullptr);
    EXPECT_EQ(query.toJson(), R"({"item":null})");
}
