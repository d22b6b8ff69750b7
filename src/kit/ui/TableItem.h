#pragma once

#include "kit/base/Value.h"

#include <string>

namespace kit {

// The data of one table row. A row with a URL opens it through the navigator
// when tapped (if the screen agrees); a row with an accessory URL shows a
// detail button that opens that URL.
class TableItem : public Object {
public:
    TableItem() = default;

    const std::string& URL() const { return URL_; }
    void setURL(std::string url) { URL_ = std::move(url); }
    const std::string& accessoryURL() const { return accessoryURL_; }
    void setAccessoryURL(std::string url) { accessoryURL_ = std::move(url); }
    // Whatever the screen wants to find again when the row is tapped.
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value info) { userInfo_ = std::move(info); }

    // The text a user reads in the row, for tests and presenters
    // (tapRowTitled finds rows by it).
    virtual std::string displayText() const { return {}; }
    virtual std::string typeName() const { return "TableItem"; }

private:
    std::string URL_;
    std::string accessoryURL_;
    Value userInfo_;
};

}
