#pragma once

#include "kit/ui/TableListDataSource.h"

namespace cq {

// The album list: album rows draw with the album cell; an empty list says
// that there is nothing this user may see.
class ProfilePhotosAlbumsTableDataSource : public kit::TableListDataSource {
public:
    using kit::TableListDataSource::TableListDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
    std::string titleForEmpty() const override;
    std::string subtitleForEmpty() const override;
};

}
