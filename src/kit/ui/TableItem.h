#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <memory>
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
    // A row may also call a target when tapped, as the toolkit's linked
    // rows could; the target is held weakly, as the platform held it.
    using Action = std::function<void(TableItem& item)>;
    void setTarget(std::weak_ptr<const void> target, Action action)
    {
        target_ = std::move(target);
        action_ = std::move(action);
    }
    // An action is set and its target lives.
    bool hasAction() const { return action_ && !target_.expired(); }
    // Runs the action; answers whether it ran.
    bool sendAction()
    {
        auto keep = target_.lock();
        if (!keep || !action_)
            return false;
        auto action = action_;
        action(*this);
        return true;
    }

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
    std::weak_ptr<const void> target_;
    Action action_;
    Value userInfo_;
};

}
