#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// One page of a settings file, in the settings-bundle layout: an object with
// "PreferenceSpecifiers", an array of row dictionaries, each with a "Type"
// ("PSGroupSpecifier", "PSToggleSwitchSpecifier", "PSMultiValueSpecifier",
// "PSTextFieldSpecifier", "PSTitleValueSpecifier", "PSChildPaneSpecifier" or
// "PSButtonSpecifier"), most with a "Key" and a "Title".
//
// The specifiers are walked in order into sections. A group specifier opens
// a section and is kept as its heading; any other specifier joins the
// current section, or a new one without heading when none is open. A
// specifier the filter hides is dropped, so the rows after a hidden group
// join the section before it.
class SettingsReader {
public:
    struct Section {
        Value heading; // the group specifier; absent for a section without one
        std::vector<Value> specifiers;
    };
    // Answers true for a specifier that must not show.
    using Filter = std::function<bool(const Value& specifier)>;

    explicit SettingsReader(const Value& file, const Filter& hidden = {});

    // The packaged page "<name>.json"; nothing when it is missing or unreadable.
    static std::optional<Value> loadFile(const std::string& name);

    const std::string& title() const { return title_; }
    const std::vector<Section>& sections() const { return sections_; }

private:
    std::string title_;
    std::vector<Section> sections_;
};

}
