/*
 * Lists the picture files of the saved-photos folder as table rows and hands the one tapped to the
 * image picker. Each time the screen will appear, list() rescans the folder through pictureFiles
 * and replaces the data source, so pictures saved meanwhile show up. Each row carries its file's
 * full path as user info, which didSelectObject decodes into an image. The picker is held weakly,
 * so a tap or Cancel does nothing once it is gone.
 */
#include "kit/ui/PhotoLibraryViewController.h"

#include "kit/base/Localization.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kit {

PhotoLibraryViewController::PhotoLibraryViewController(std::weak_ptr<ImagePickerController> picker)
    : picker_(std::move(picker))
{
    setTitle(localized("Photos"));
}

std::vector<std::filesystem::path> PhotoLibraryViewController::pictureFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // Errors go to `ec` instead of throwing: one while opening or advancing ends the scan with the
    // files found so far, so a missing folder gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::string extension = it->path().extension().string();
        // Extensions compare case-insensitively, so "IMG.JPG" counts; going through unsigned char
        // keeps tolower defined for bytes above 127.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif")
            out.push_back(it->path());
    }
    // Paths compare by their text, so "Photo 10.jpg" comes before "Photo 2.jpg".
    std::sort(out.begin(), out.end());
    return out;
}

void PhotoLibraryViewController::loadView()
{
    TableViewController::loadView();
    auto cancel = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Cancel);
    cancel->setTarget(std::static_pointer_cast<PhotoLibraryViewController>(selfController()), &PhotoLibraryViewController::cancelPressed);
    navigationItem().setRightBarButtonItem(cancel);
}

void PhotoLibraryViewController::showEmpty(bool show)
{
    TableViewController::showEmpty(show);
    // The list's data source has no empty texts of its own, so the base
    // would leave no empty view at all.
    if (show) {
        setEmptyView(std::make_shared<ErrorView>(localized("No Photos"),
            format(localized("Pictures in %@ show here."), { arg(PhotoAlbum::folder().string()) })));
    }
}

void PhotoLibraryViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // Rescanning on every appearance picks up pictures saved since the list was last shown.
    list();
}

void PhotoLibraryViewController::list()
{
    std::vector<std::shared_ptr<Object>> rows;
    for (const auto& path : pictureFiles(PhotoAlbum::folder())) {
        auto row = TableTextItem::make(path.filename().string());
        // The row shows only the file name; the full path rides along for didSelectObject.
        row->setUserInfo(path.string());
        rows.push_back(std::move(row));
    }
    setDataSource(TableListDataSource::make(std::move(rows)));
}

bool PhotoLibraryViewController::shouldOpenURL(const std::string&)
{
    // No row is opened as an address; a pick goes through didSelectObject alone.
    return false;
}

void PhotoLibraryViewController::didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath)
{
    if (auto table = tableView())
        table->deselectRowAtIndexPath(indexPath, true);
    auto row = std::dynamic_pointer_cast<TableTextItem>(object);
    auto picker = picker_.lock();
    if (!row || !picker)
        return;
    // Holds this screen alive until the method returns, even if the alert or the picker lets go of
    // it.
    auto keep = selfController();
    auto image = Image::fromFile(row->userInfo().stringValue());
    if (!image) {
        // A file that will not decode leaves the picker open and says so.
        AlertView::make("", localized("This picture could not be opened."), {}, localized("OK"))->show();
        return;
    }
    // The file name goes along as the picture's name.
    picker->pick(*image, std::nullopt, std::filesystem::path(row->userInfo().stringValue()).filename().string());
}

void PhotoLibraryViewController::cancelPressed()
{
    if (auto picker = picker_.lock())
        picker->cancel();
}

}
