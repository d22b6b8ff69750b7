#pragma once

namespace cq {

// Hears how the section picker closed.
class CQSectionPickerDelegate {
public:
    virtual ~CQSectionPickerDelegate() = default;
    virtual void sectionDone(bool cancelled) = 0;
};

}
