#pragma once

#include "kit/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct Notification {
    std::string name;
    Value object;
    Value userInfo;
};

class NotificationCenter;

// Removes its observer when destroyed. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();
    void reset();

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<NotificationCenter> center, std::uint64_t id)
        : center_(std::move(center))
        , id_(id)
    {
    }
    std::weak_ptr<NotificationCenter> center_;
    std::uint64_t id_ = 0;
};

// Process-wide notifications by name. Delivery is synchronous and in
// registration order; observers may be added or removed during a delivery.
// A center of one's own must be made with std::make_shared: tokens hold it weakly.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    static void resetDefault();

    [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler);
    void post(const std::string& name, Value object = {}, Value userInfo = {});
    std::size_t observerCount(const std::string& name) const;

private:
    friend class ObserverToken;
    void remove(std::uint64_t id);
    struct Entry {
        std::uint64_t id;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}
