#pragma once

#include "kit/ui/TableViewController.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kit {

class ImagePickerController;

// The picture picker's list: on this platform the photo library is the
// saved-photos folder (PhotoAlbum::folder()), so the list shows its picture
// files by name. Tapping one decodes it and hands it to the picker; Cancel
// cancels the picker.
class PhotoLibraryViewController : public TableViewController {
public:
    explicit PhotoLibraryViewController(std::weak_ptr<ImagePickerController> picker);

    // The picture files (.png, .jpg, .jpeg, .gif) directly in the folder, by name.
    static std::vector<std::filesystem::path> pictureFiles(const std::filesystem::path& folder);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // An empty library says where pictures come from.
    void showEmpty(bool show) override;
    bool shouldOpenURL(const std::string& url) override;
    void didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath) override;

    std::string typeName() const override { return "PhotoLibraryViewController"; }

private:
    void list();
    void cancelPressed();

    std::weak_ptr<ImagePickerController> picker_;
};

}
