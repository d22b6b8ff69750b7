#pragma once

#include "HubFixture.h"

#include "core/DataManager.h"
#include "core/DefaultStyleSheet.h"
#include "kit/base/Device.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/StyleSheet.h"

// A fresh hub, in folders of this test alone, with the application's sheet
// installed as start-up installs it.
class StyleSheetFixture : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        hub();
    }

    // The font size is a saved preference, read by readPreferences().
    void setFontSize(int size)
    {
        kit::UserDefaults::standard().setObject("CQ_FONT_SIZE", size);
        hub().readPreferences();
    }

    static void setOrientation(kit::Orientation orientation) { kit::Device::current().orientation = orientation; }
    static void setIdiom(kit::Idiom idiom) { kit::Device::current().idiom = idiom; }
};
