/*
 * Turns a parsed settings page into a title and sections, and loads such a page from the main
 * bundle. The constructor walks "PreferenceSpecifiers" once; loadFile reads and parses the JSON,
 * and on any failure logs a warning and returns nothing.
 */
#include "kit/ui/SettingsReader.h"

#include "kit/base/Bundle.h"
#include "kit/base/Json.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"

#include <fstream>
#include <sstream>

namespace kit {

SettingsReader::SettingsReader(const Value& file, const Filter& hidden)
    : title_(file["Title"].stringValue())
{
    for (const Value& specifier : file["PreferenceSpecifiers"].items()) {
        // Non-object entries are skipped along with filtered ones.
        if (!specifier.isObject() || (hidden && hidden(specifier))) {
            continue;
        }
        if (specifier["Type"].stringValue() == "PSGroupSpecifier") {
            sections_.push_back({ specifier, {} });
            continue;
        }
        // Rows before any group share one section with an empty heading.
        if (sections_.empty()) {
            sections_.push_back({});
        }
        sections_.back().specifiers.push_back(specifier);
    }
}

std::optional<Value> SettingsReader::loadFile(const std::string& name)
{
    const auto path = Bundle::main().pathForResource(name, "json");
    if (!path) {
        Log::warning(format("Settings: no page %@", { arg(name) }));
        return std::nullopt;
    }
    // The stream is not checked, so a file that cannot be opened gives the parser no text.
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    JsonError error;
    auto file = Json::parse(text.str(), &error);
    // Valid JSON that is not an object, such as an array, is rejected too.
    if (!file || !file->isObject()) {
        Log::warning(format("Settings: page %@ is unreadable at %lu", { arg(name), arg(error.offset) }));
        return std::nullopt;
    }
    return file;
}

}
