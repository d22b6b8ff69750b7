/*
 * Makes a shared article row with its title, summary, date and link address set; the picture
 * address stays empty until set.
 */
#include "community/NewsSectionTableItem.h"

namespace cq {

std::shared_ptr<NewsSectionTableItem> NewsSectionTableItem::itemWithTitle(std::string title, std::string summary,
    std::string date, std::string URL)
{
    auto item = std::make_shared<NewsSectionTableItem>();
    item->setNewsTitle(std::move(title));
    item->setNewsSummary(std::move(summary));
    item->setNewsDate(std::move(date));
    item->setURL(std::move(URL));
    return item;
}

}
