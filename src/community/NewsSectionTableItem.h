/*
 * Holds one news article for the news table: its title, summary and date as text, its link address
 * in the base item's URL, and an optional picture address. displayText gives the title, so the
 * base text item shows the article's title, while the news cell reads each field itself.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

// One news article as a row: title, summary, date and an optional picture.
class NewsSectionTableItem : public kit::TableTextItem {
public:
    static std::shared_ptr<NewsSectionTableItem> itemWithTitle(std::string title, std::string summary, std::string date,
        std::string URL);

    const std::string& newsTitle() const { return newsTitle_; }
    void setNewsTitle(std::string title) { newsTitle_ = std::move(title); }
    const std::string& newsSummary() const { return newsSummary_; }
    void setNewsSummary(std::string summary) { newsSummary_ = std::move(summary); }
    const std::string& newsDate() const { return newsDate_; }
    void setNewsDate(std::string date) { newsDate_ = std::move(date); }
    // A picture's address; nothing for an article without one.
    const std::optional<std::string>& newsImage() const { return newsImage_; }
    // The cell treats an empty address like none and shows no picture.
    void setNewsImage(std::optional<std::string> url) { newsImage_ = std::move(url); }

    std::string displayText() const override { return newsTitle_; }
    std::string typeName() const override { return "NewsSectionTableItem"; }

private:
    std::string newsTitle_;
    std::string newsSummary_;
    std::string newsDate_;
    std::optional<std::string> newsImage_;
};

}
