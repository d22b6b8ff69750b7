#pragma once

#include <optional>
#include <string>

namespace cqtest {

// Sets an environment variable for the rest of a scope and gives back the
// value it had (or none) when the scope ends, an assertion's early return
// included, so the next test of the program sees the environment it started
// with.
class ScopedEnvironment {
public:
    // Sets `name` to `value`; no value unsets it.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}
