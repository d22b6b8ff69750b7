#pragma once

#include "kit/ui/TabItem.h"

#include <string>

namespace cq {

// One folder tab of the private-message list: its title and the plug-in's
// folder id.
class PMTabItem : public kit::TabItem {
public:
    PMTabItem(std::string title, int folder);
    static std::shared_ptr<PMTabItem> initWithTitle(std::string title, int folder);

    int folder() const { return folder_; }

private:
    int folder_;
};

}
