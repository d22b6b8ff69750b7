#include "console/text/LaidTexts.h"

#include "kit/base/SharedInstances.h"
#include "kit/ui/StyledImageNode.h"

#include <algorithm>
#include <map>
#include <vector>

namespace console {

namespace {

// A list drawn at one width is measured at another now and then (a cell
// and its detached copy): two widths a text.
constexpr std::size_t kWidthsKept = 2;

struct Layout {
    const kit::StyledNode* first = nullptr;
    int width = 0;
    StyledTextLines::Pictures look;
    StyledTextLines::Laid laid;
};

// Whether the pictures are sized as when `layout` was made.
bool samePictures(const Layout& layout, const StyledTextLines::Pictures& pictures)
{
    return std::all_of(layout.laid.pictureStates.begin(), layout.laid.pictureStates.end(), [&](const auto& state) {
        return state.node->loadFailed() == state.failed && StyledTextLines::pictureSize(*state.node, pictures) == state.size;
    });
}

}

struct LaidTexts::Kept {
    // Most recently drawn width first.
    std::map<std::weak_ptr<const void>, std::vector<Layout>, std::owner_less<>> byText;
};

LaidTexts& LaidTexts::shared()
{
    static LaidTexts texts;
    [[maybe_unused]] static const bool registered = kit::SharedInstances::add(kit::SharedInstances::Tier::Services, [] { shared().clear(); });
    return texts;
}

StyledTextLines::Laid LaidTexts::layOut(const std::shared_ptr<const void>& text, const kit::StyledNode* first, int width,
    const StyledTextLines::Numbering& numbering, const StyledTextLines::Pictures& pictures)
{
    if (!kept_)
        kept_ = std::make_shared<Kept>();
    auto& byText = kept_->byText;
    auto it = byText.find(text);
    if (it == byText.end()) {
        std::erase_if(byText, [](const auto& entry) { return entry.first.expired(); });
        it = byText.emplace(text, std::vector<Layout> {}).first;
    }
    auto& layouts = it->second;
    auto found = std::find_if(layouts.begin(), layouts.end(), [&](const Layout& l) {
        return l.first == first && l.width == width && l.look.sameLook(pictures) && samePictures(l, pictures);
    });

    StyledTextLines::Numbering replay = numbering;
    if (found != layouts.end()) {
        // The numbers are handed out as the layout would, once each; the
        // same ones keep the layout.
        std::vector<int> numbers;
        numbers.reserve(found->laid.numbers.size());
        bool same = true;
        for (const auto& [node, number] : found->laid.numbers) {
            numbers.push_back(numbering ? numbering(*node) : 0);
            same = same && numbers.back() == number;
        }
        if (same) {
            std::rotate(layouts.begin(), found, found + 1);
            StyledTextLines::Laid laid = layouts.front().laid;
            StyledTextLines::drawPictures(laid, pictures);
            return laid;
        }
        // Other numbers (the rows above counted more links): laid out again
        // with those just handed out.
        replay = [numbers = std::move(numbers), next = std::size_t { 0 }](const kit::StyledNode&) mutable {
            return next < numbers.size() ? numbers[next++] : 0;
        };
        layouts.erase(found);
    }

    ++layouts_;
    Layout made;
    made.first = first;
    made.width = width;
    made.look = pictures;
    made.look.ownSize = nullptr;
    made.look.draw = nullptr;
    made.laid = StyledTextLines::layOutBoxes(first, width, replay, pictures);
    layouts.insert(layouts.begin(), std::move(made));
    if (layouts.size() > kWidthsKept)
        layouts.resize(kWidthsKept);
    StyledTextLines::Laid laid = layouts.front().laid;
    StyledTextLines::drawPictures(laid, pictures);
    return laid;
}

void LaidTexts::clear()
{
    kept_.reset();
}

}
