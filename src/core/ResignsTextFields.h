#pragma once

namespace cq {

// A form screen whose text fields stop editing when its table is touched.
class ResignsTextFields {
public:
    virtual ~ResignsTextFields() = default;
    virtual void resignTextFields() = 0;
};

}
