/*
 * Draws one post row: a header with avatar, poster, date and title, then the styled body and likes
 * texts, a grid of attachment thumbnails, an optional video and a pop-up button bar. The subview
 * getters create each view on their first call and reuse it afterwards. setObject clears what the
 * previous post left, fills every view from the item and lays out at once. rowHeightForObject has
 * to add up the same parts that layoutSubviews places, and both measure text at textWidth. The
 * button bar goes into the enclosing table view rather than the cell, and its buttons reach the
 * screen through the item's weak action target.
 */
#include "rows/PostTableItemCell.h"

#include "core/ReplyValues.h"
#include "core/CommandsInFlight.h"
#include "core/DataManager.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableView.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostActionTarget.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"

#include <array>
#include <cmath>

namespace cq {

namespace {

// Used when the poster has no web avatar address; it is also the avatar's first picture.
constexpr const char* kNoAvatar = "bundle://noavatar.png";
constexpr const char* kMenuIcon = "bundle://downmenu.png";
constexpr const char* kTicked = "bundle://checkfull.png";
constexpr const char* kUnticked = "bundle://checkempty.png";
// The inset on all four sides of the styled text labels.
constexpr double kInset = 5;
// The horizontal distance between bar buttons; with 80-point buttons this leaves 10 points between
// them.
constexpr double kBarButtonStep = 90;
// The height each row of the bar adds; wrapIfFull starts a new row when x would fall below 40.
constexpr double kBarRowHeight = 50;

// One size for each font-size preference 0 to 4, and one for anything else.
double sizeFor(const std::array<double, 5>& sizes, double otherwise)
{
    // Example: preference 2 gives the third size, which is 14 for the body; -1 or 7 gives the
    // fallback.
    const int size = DataManager::sharedDataManager().pFontSize();
    return size >= 0 && size < 5 ? sizes[static_cast<std::size_t>(size)] : otherwise;
}

double bodySize() { return sizeFor({ 10, 12, 14, 16, 18 }, 14); }
double dateSize() { return sizeFor({ 8, 10, 12, 14, 16 }, 12); }

bool isTablet() { return kit::Device::current().isTablet(); }
bool isLandscape() { return kit::isLandscape(kit::Device::current().orientation); }

// The application frame's width in the current orientation.
double frameWidth() { return kit::Device::current().screenSize().width; }

// The width the body and likes texts are laid out in, for the row height
// and for drawing alike, so that the row always holds the text.
double textWidth() { return frameWidth() - 30; }

kit::Color styleColor(std::string_view name, kit::Color otherwise)
{
    return kit::StyleSheet::global()->colorNamed(name).value_or(otherwise);
}

// The header's top and the body's top without a video, and where the grid
// starts below the body.
double bodyTop() { return isTablet() ? 165 : 75; }
double gridGap() { return isTablet() ? 35 : 25; }
double gridX() { return isTablet() ? 10 : 5; }
double thumbnailSize() { return isTablet() ? 160 : 80; }
// On a tablet the header ends at 150, and the grid starts 35 below the texts.
double headerBottom() { return isTablet() ? 150 : 65; }

// The video's box by device.
double videoWidth(double contentWidth) { return isTablet() ? 640 : contentWidth - 10; }
double videoHeight() { return isTablet() ? 400 : 200; }

std::shared_ptr<kit::StyledTextLabel> makeStyledLabel(double fontSize)
{
    auto label = std::make_shared<kit::StyledTextLabel>();
    label->setBackgroundColor(kit::Color::clear());
    label->setFont(kit::Font::system(fontSize));
    label->setTextColor(kit::Color::black());
    label->setContentInset({ kInset, kInset, kInset, kInset });
    return label;
}

std::shared_ptr<kit::Label> makeLabel(kit::Font font, kit::Color color)
{
    auto label = std::make_shared<kit::Label>();
    label->setBackgroundColor(kit::Color::clear());
    label->setFont(std::move(font));
    label->setTextColor(color);
    return label;
}

// A text laid out in the cell's width and the font it is drawn with.
double heightOf(LKStyledText& text, double fontSize)
{
    // A text without a font gets the given size here and keeps that font for later measures.
    if (!text.hasFont())
        text.setFont(kit::Font::system(fontSize));
    // The height is read after the width is set, so it is the height at textWidth().
    text.setWidth(textWidth());
    return text.height();
}

// Where a text label of the body column goes: the text's own width plus the
// label's inset, so that sizing it to fit keeps the text in that width.
void placeText(kit::StyledTextLabel& label, double x, double y)
{
    // The label's height is left as it was, and sizeToFit then sets it from the text.
    label.setFrame({ x, y, textWidth() + label.contentInset().horizontal(), label.frame().height });
    label.sizeToFit();
}

// What a video placeholder's position expects: a word, a decimal width or a whole-number height.
enum class Slot { Word, Decimal, Integer };

// Example: a Decimal slot accepts "%f" or "%.1f", since both end in 'f', but it does not accept
// "%d".
bool fills(Slot slot, char conversion)
{
    switch (slot) {
    case Slot::Word:
        return conversion == '@' || conversion == 's';
    case Slot::Decimal:
        return conversion == 'f';
    case Slot::Integer:
        return conversion == 'd' || conversion == 'i' || conversion == 'u';
    }
    return false;
}

}

PostTableItemCell::PostTableItemCell() = default;

PostTableItemCell::~PostTableItemCell()
{
    // The bar lives in the table view: it goes with the cell.
    if (buttonBar_)
        buttonBar_->removeFromSuperview();
    // An empty page stops any playback.
    if (articleVideoView_)
        articleVideoView_->loadHTMLString({}, {});
}

std::shared_ptr<PostTableItemCell> PostTableItemCell::self()
{
    // Returns nothing when the cell is not owned by a shared_ptr. Callers capture this result
    // weakly, so an action that outlives the cell does nothing.
    return std::static_pointer_cast<PostTableItemCell>(weak_from_this().lock());
}

std::shared_ptr<PostTableItem> PostTableItemCell::item() const
{
    return std::dynamic_pointer_cast<PostTableItem>(object());
}

// ---- Row height --------------------------------------------------------------

int PostTableItemCell::thumbnailsPerRow()
{
    // Example: a phone in portrait shows 3 thumbnails a row, so 7 attachments take 3 rows.
    if (isTablet())
        return isLandscape() ? 6 : 4;
    return isLandscape() ? 5 : 3;
}

std::vector<PostTableItemCell::Thumbnail> PostTableItemCell::shownThumbnails(const PostTableItem& item)
{
    std::vector<Thumbnail> out;
    // With attachments switched off in preferences there are no thumbnails, and so the grid adds
    // no height.
    if (!DataManager::sharedDataManager().pShowAttachments())
        return out;
    const auto& pictures = item.postImages();
    const auto& thumbnails = item.postImageThumbnails();
    // Pairs stop at the shorter of the two lists, and a thumbnail that is not a web address drops
    // its pair.
    for (std::size_t i = 0; i < pictures.size() && i < thumbnails.size(); ++i) {
        // Addresses from a reply load only from the web.
        if (ReplyValues::isWebAddress(thumbnails[i]))
            out.push_back({ thumbnails[i], pictures[i] });
    }
    return out;
}

double PostTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object& object)
{
    auto item = dynamic_cast<const PostTableItem*>(&object);
    if (!item)
        return kDefaultRowHeight;
    // Example: a phone post whose body lays out 120 high starts at 220. The fixed 100 (200 on a
    // tablet) holds the header and the margins.
    double height = (item->postBody() ? heightOf(*item->postBody(), bodySize()) : 0) + (isTablet() ? 200 : 100);
    if (item->likesText())
        height += heightOf(*item->likesText(), 10);
    const auto count = static_cast<int>(shownThumbnails(*item).size());
    if (count > 0) {
        // The number of rows is rounded up. Example: 4 thumbnails at 3 a row take 2 rows, which
        // adds 2*85+20 = 190 on a phone.
        const int rows = (count + thumbnailsPerRow() - 1) / thumbnailsPerRow();
        height += rows * (thumbnailSize() + 5) + 20;
    }
    if (!item->articleVideo().empty())
        height += videoHeight() + 10;
    return height;
}

// ---- Video -------------------------------------------------------------------

std::string PostTableItemCell::fillVideoTemplate(std::string_view markup, bool tablet, double contentWidth)
{
    // These sizes must match videoWidth and videoHeight, which size the web view that shows the
    // result.
    const double width = tablet ? 640 : contentWidth - 10;
    const int height = tablet ? 400 : 200;
    // Markup that names the host in the check gets three slots: a quality word, a width and a
    // height. Any other markup gets a width and a height twice.
    const bool vimeo = kit::asciiLowercase(markup).find("vimeo.com") != std::string::npos;
    std::vector<std::pair<Slot, kit::FormatArg>> slots;
    if (vimeo) {
        slots = { { Slot::Word, kit::arg(tablet ? "hd" : "mobile") }, { Slot::Decimal, kit::arg(width) },
            { Slot::Integer, kit::arg(height) } };
    } else {
        slots = { { Slot::Decimal, kit::arg(width) }, { Slot::Integer, kit::arg(height) },
            { Slot::Decimal, kit::arg(width) }, { Slot::Integer, kit::arg(height) } };
    }

    // The markup comes from the plug-in: it is never a format. Each
    // placeholder is read on its own and filled only when it asks for what
    // its place holds; anything else is kept as text.
    std::string out;
    // Example: with tablet false and contentWidth 320, "w=%f h=%d" in other markup gets width 310
    // and height 200, while "%d %f" fills neither slot because each kind is wrong for its place.
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < markup.size()) {
        const std::size_t pct = markup.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(markup.substr(i));
            break;
        }
        out.append(markup.substr(i, pct - i));
        // A placeholder is read printf-style: flags, width, precision and length letters, then the
        // conversion character.
        std::size_t j = pct + 1;
        // A doubled percent sign becomes one literal sign and uses no slot.
        if (j < markup.size() && markup[j] == '%') {
            out.push_back('%');
            i = j + 1;
            continue;
        }
        while (j < markup.size() && std::string_view("-0+ ").find(markup[j]) != std::string_view::npos)
            ++j;
        while (j < markup.size() && markup[j] >= '0' && markup[j] <= '9')
            ++j;
        if (j < markup.size() && markup[j] == '.') {
            ++j;
            while (j < markup.size() && markup[j] >= '0' && markup[j] <= '9')
                ++j;
        }
        while (j < markup.size() && std::string_view("lqhz").find(markup[j]) != std::string_view::npos)
            ++j;
        // A placeholder cut off at the end of the markup is kept as text.
        if (j >= markup.size()) {
            out.append(markup.substr(pct));
            break;
        }
        const char conversion = markup[j];
        const std::string_view spec = markup.substr(pct, j + 1 - pct);
        i = j + 1;
        // Conversions other than @, s, d, i, u and f are copied as they are and use no slot.
        if (std::string_view("@sdiuf").find(conversion) == std::string_view::npos) {
            out.append(spec);
            continue;
        }
        // A placeholder takes its place whether or not it fits it.
        if (next < slots.size() && fills(slots[next].first, conversion))
            out += kit::format(spec, { slots[next].second });
        else
            out.append(spec);
        ++next;
    }
    return out;
}

std::string PostTableItemCell::videoPage(std::string_view markup)
{
    // The style makes the page's background see-through, and the script cancels touch-move events
    // inside the page.
    std::string page = "<html><head><style type=\"text/css\">body { background-color: transparent; color: white; }</style>"
                       "<script type=\"text/javascript\">document.addEventListener('DOMContentLoaded', function () {"
                       " document.addEventListener('touchmove', function (e) { e.preventDefault(); }, false);"
                       " }, false);</script></head><body>";
    // The markup goes in as it is, without escaping.
    page.append(markup);
    page.append("</body></html>");
    return page;
}

// ---- Views -------------------------------------------------------------------

std::shared_ptr<kit::View> PostTableItemCell::headerBar()
{
    if (!headerBar_) {
        headerBar_ = std::make_shared<kit::View>();
        // The tag lets the delegate recognise taps on the header.
        headerBar_->setTag(kHeaderTag);
        headerBar_->setBackgroundColor(styleColor("threadViewPostHeaderBackgroundColor", kit::Color::lightGray()));
        contentView()->addSubview(headerBar_);
    }
    return headerBar_;
}

std::shared_ptr<kit::View> PostTableItemCell::headerBarTwo()
{
    if (!headerBarTwo_) {
        headerBarTwo_ = std::make_shared<kit::View>();
        headerBarTwo_->setBackgroundColor(kit::StyleSheet::global()->navigationBarTintColor());
        contentView()->addSubview(headerBarTwo_);
    }
    return headerBarTwo_;
}

std::shared_ptr<kit::StyledTextLabel> PostTableItemCell::postBodyLabel()
{
    if (!postBodyLabel_) {
        postBodyLabel_ = makeStyledLabel(bodySize());
        // Below the header box, which may grow over it.
        auto header = headerBar();
        // Inserted at the header's index, which puts the label beneath the header in drawing
        // order; the clamp keeps a negative index at 0.
        contentView()->insertSubview(postBodyLabel_, static_cast<std::size_t>(std::max(0, header->indexInSuperview())));
    }
    return postBodyLabel_;
}

std::shared_ptr<kit::StyledTextLabel> PostTableItemCell::likesTextLabel()
{
    if (!likesTextLabel_) {
        likesTextLabel_ = makeStyledLabel(10);
        contentView()->addSubview(likesTextLabel_);
    }
    return likesTextLabel_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postTitleLabel()
{
    if (!postTitleLabel_) {
        postTitleLabel_ = makeLabel(kit::Font::boldSystem(bodySize()), styleColor("threadViewPostTitleTextColor", kit::Color::black()));
        postTitleLabel_->setNumberOfLines(0);
        postTitleLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
        contentView()->addSubview(postTitleLabel_);
    }
    return postTitleLabel_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postPosterLabel()
{
    if (!postPosterLabel_) {
        auto font = kit::StyleSheet::global()->fontNamed("threadViewUsernameFont").value_or(kit::Font::boldSystem(14));
        postPosterLabel_ = makeLabel(font, styleColor("threadViewUsernameTextColor", kit::Color::black()));
        // On a phone the name stays on one line and shrinks as far as 10 points to fit.
        if (!isTablet()) {
            postPosterLabel_->setNumberOfLines(1);
            postPosterLabel_->setAdjustsFontSizeToFitWidth(true);
            postPosterLabel_->setMinimumFontSize(10);
        }
        contentView()->addSubview(postPosterLabel_);
    }
    return postPosterLabel_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postDateLabel()
{
    if (!postDateLabel_) {
        const bool tablet = isTablet();
        postDateLabel_ = makeLabel(tablet ? kit::Font::boldSystem(dateSize()) : kit::Font::system(dateSize()),
            styleColor("threadViewDateTextColor", kit::Color::gray()));
        postDateLabel_->setNumberOfLines(1);
        postDateLabel_->setAdjustsFontSizeToFitWidth(true);
        postDateLabel_->setMinimumFontSize(8);
        postDateLabel_->setTextAlignment(tablet ? kit::TextAlignment::Left : kit::TextAlignment::Right);
        contentView()->addSubview(postDateLabel_);
    }
    return postDateLabel_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postPostUserTitle()
{
    if (!postPostUserTitle_) {
        postPostUserTitle_ = makeLabel(kit::Font::system(12), styleColor("threadViewUserTitleTextColor", kit::Color::black()));
        contentView()->addSubview(postPostUserTitle_);
    }
    return postPostUserTitle_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postPostUserJoinDate()
{
    if (!postPostUserJoinDate_) {
        postPostUserJoinDate_ = makeLabel(kit::Font::system(12), styleColor("threadViewUserJoinDateTextColor", kit::Color::black()));
        postPostUserJoinDate_->setTextAlignment(kit::TextAlignment::Right);
        contentView()->addSubview(postPostUserJoinDate_);
    }
    return postPostUserJoinDate_;
}

std::shared_ptr<kit::Label> PostTableItemCell::postPostUserNumPosts()
{
    if (!postPostUserNumPosts_) {
        postPostUserNumPosts_ = makeLabel(kit::Font::system(12), styleColor("threadViewUserPostsTextColor", kit::Color::black()));
        postPostUserNumPosts_->setTextAlignment(kit::TextAlignment::Right);
        contentView()->addSubview(postPostUserNumPosts_);
    }
    return postPostUserNumPosts_;
}

std::vector<std::shared_ptr<kit::Label>> PostTableItemCell::userDetailLabels() const
{
    std::vector<std::shared_ptr<kit::Label>> out;
    // Only labels that have been created and hold text are returned. setObject and layoutSubviews
    // create these labels only on a tablet, so on a phone the list is empty.
    for (const auto& label : { postPostUserTitle_, postPostUserJoinDate_, postPostUserNumPosts_ })
        if (label && !label->text().empty())
            out.push_back(label);
    return out;
}

std::shared_ptr<kit::ThumbView> PostTableItemCell::postAvatar()
{
    if (!postAvatar_) {
        postAvatar_ = std::make_shared<kit::ThumbView>();
        postAvatar_->setBackgroundColor(kit::Color::clear());
        postAvatar_->setContentMode(kit::ContentMode::AspectFit);
        postAvatar_->setThumbURL(kNoAvatar);
        contentView()->addSubview(postAvatar_);
    }
    return postAvatar_;
}

std::shared_ptr<kit::ThumbView> PostTableItemCell::postReply()
{
    if (!postReply_) {
        postReply_ = std::make_shared<kit::ThumbView>();
        postReply_->setStyleName("thumbViewNoBorder:");
        postReply_->setBackgroundColor(kit::Color::clear());
        postReply_->setThumbURL(kMenuIcon);
        contentView()->addSubview(postReply_);
    }
    return postReply_;
}

std::shared_ptr<kit::WebView> PostTableItemCell::articleVideoView()
{
    if (!articleVideoView_) {
        articleVideoView_ = std::make_shared<kit::WebView>();
        contentView()->addSubview(articleVideoView_);
    }
    return articleVideoView_;
}

std::shared_ptr<kit::ImageView> PostTableItemCell::postUserOnline()
{
    if (!postUserOnline_) {
        postUserOnline_ = std::make_shared<kit::ImageView>();
        contentView()->addSubview(postUserOnline_);
    }
    return postUserOnline_;
}

// ---- Filling -------------------------------------------------------------------

void PostTableItemCell::clearShownPost()
{
    // Closing the bar removes it from the table view, so a reused cell never leaves a bar over
    // another row.
    closeButtonBar();
    for (auto& thumbnail : thumbnails_)
        thumbnail->removeFromSuperview();
    thumbnails_.clear();
    removeVideo();
    profileURL_.clear();
    // The old targets are cleared so that the actions setObject adds do not pile up on top of an
    // earlier post's actions.
    postAvatar()->removeAllTargets();
    postReply()->removeAllTargets();
}

void PostTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Setting the same item again is skipped, but a null object always goes through and clears the
    // cell.
    if (object && object == this->object())
        return;
    kit::TableTextItemCell::setObject(object);
    // A fresh background view is made for each new item when the style sheet names a color.
    if (auto color = kit::StyleSheet::global()->tableCellBackgroundColor()) {
        auto background = std::make_shared<kit::View>(bounds());
        background->setBackgroundColor(*color);
        setBackgroundView(background);
    }

    // Every view is set for every item, so that nothing of an earlier post
    // stays in the cell.
    clearShownPost();
    auto shown = item();
    // A null or non-post object is drawn as an empty default item, so every view is still reset.
    PostTableItem none;
    const PostTableItem& post = shown ? *shown : none;
    const bool tablet = isTablet();
    // Kept for the bar buttons' tags and for the like-in-flight check.
    postID_ = post.postID();

    paintHeader(post.selected());
    if (tablet)
        headerBarTwo();

    // Private messages get no menu action, so tapping their menu icon does nothing.
    if (!post.isPM()) {
        std::weak_ptr<PostTableItemCell> weak = self();
        postReply()->addAction([weak](kit::Control&) {
            if (auto cell = weak.lock())
                cell->toggleButtonBar();
        });
    }

    auto body = postBodyLabel();
    body->setText(post.postBody());
    body->setTag(kBodyTag);
    postPosterLabel()->setText(post.postPoster());
    postDateLabel()->setText(post.postDate());
    // A null likes text leaves the label empty, and layoutSubviews then gives the label zero size.
    likesTextLabel()->setText(post.likesText());
    postTitleLabel()->setText(post.postTitle());

    // Addresses from a reply load only from the web.
    postAvatar()->setThumbURL(ReplyValues::isWebAddress(post.postAvatarURL()) ? post.postAvatarURL() : std::string(kNoAvatar));
    // Without a user id, no profile action is added and profileURL_ stays empty.
    if (post.postUserID()) {
        profileURL_ = kit::format("lk://profile/%d", { kit::arg(*post.postUserID()) });
        postAvatar()->addAction([url = profileURL_](kit::Control&) {
            if (auto navigator = kit::Navigator::global())
                navigator->open(url);
        });
    }

    // Any state other than 0, 1 or 2 clears the indicator.
    switch (post.userOnline()) {
    case 2:
        postUserOnline()->setURLPath("bundle://online_hidden.png");
        break;
    case 1:
        postUserOnline()->setURLPath("bundle://online_on.png");
        break;
    case 0:
        postUserOnline()->setURLPath("bundle://online_off.png");
        break;
    default:
        postUserOnline()->setURLPath({});
        break;
    }

    // The user title, join date and post count are filled only on a tablet; an empty join date or
    // a missing count leaves its label blank.
    if (tablet) {
        postPostUserTitle()->setText(post.postUserTitle());
        postPostUserJoinDate()->setText(post.postUserJoinDate().empty()
                ? std::string()
                : kit::format(kit::localized("Join Date: %@"), { kit::arg(post.postUserJoinDate()) }));
        postPostUserNumPosts()->setText(post.postUserNumPosts()
                ? kit::format(kit::localized("Posts: %@"), { kit::arg(*post.postUserNumPosts()) })
                : std::string());
    }

    placeThumbnails(post);
    imageThumbnailClickedMessage_ = LKThumbViewWithDefault::tapNotificationName(post.seed());
    if (!post.articleVideo().empty())
        showVideo(post);

    // Laid out now rather than on the next pass, so the views match the new post before it is
    // drawn.
    setNeedsLayout();
    layoutIfNeeded();
}

void PostTableItemCell::paintHeader(bool ticked)
{
    auto header = headerBar();
    // The tag lets the delegate tell a ticked header from an unticked one; a tap on either toggles
    // the bar.
    header->setTag(ticked ? kSelectedHeaderTag : kHeaderTag);
    header->setBackgroundColor(ticked ? styleColor("threadViewPostHeaderSelectedBackgroundColor", kit::Color::yellow())
                                      : styleColor("threadViewPostHeaderBackgroundColor", kit::Color::lightGray()));
    header->setNeedsDisplay();
}

void PostTableItemCell::placeThumbnails(const PostTableItem& post)
{
    // The check uses the full pictures. Even with pictures, the shown list can be empty when
    // preferences hide attachments or when no thumbnail is a web address.
    if (post.postImages().empty())
        return;
    std::weak_ptr<PostTableItemCell> weak = self();
    const auto shownList = shownThumbnails(post);
    // A tapped attachment opens among its own post's pictures, credited to
    // its poster.
    auto photos = kit::Value::array();
    // Only pairs whose full picture is a web address go into the browser's list, but every shown
    // pair still gets a thumbnail.
    for (const auto& shown : shownList) {
        if (!ReplyValues::isWebAddress(shown.picture))
            continue;
        auto entry = kit::Value::object();
        entry.set("imageThumbnail", shown.thumbnail);
        entry.set("image", shown.picture);
        entry.set("caption", post.postPoster());
        photos.push(std::move(entry));
    }
    for (const auto& shown : shownList) {
        auto thumbnail = std::make_shared<LKThumbViewWithDefault>();
        thumbnail->setBackgroundColor(kit::Color::white());
        thumbnail->setStyleName("thumbViewDropdown:");
        thumbnail->setThumbURL(shown.thumbnail);
        // The photo browser opens the full picture only from the web.
        if (ReplyValues::isWebAddress(shown.picture)) {
            thumbnail->setDefaultURL(shown.picture);
            // Every such thumbnail shares the same list, so the browser can page through the
            // post's pictures.
            thumbnail->setPhotos(photos);
        }
        // The closure holds the cell weakly and reaches the thumbnail through the sender, so the
        // action keeps neither of them alive.
        thumbnail->addAction([weak](kit::Control& sender) {
            auto cell = weak.lock();
            auto tapped = dynamic_cast<LKThumbViewWithDefault*>(&sender);
            if (cell && tapped)
                cell->imageThumbnailClicked(*tapped);
        });
        contentView()->addSubview(thumbnail);
        thumbnails_.push_back(thumbnail);
    }
}

void PostTableItemCell::imageThumbnailClicked(LKThumbViewWithDefault& thumbnail)
{
    auto shown = item();
    // A cell without an item posts with seed 0, the seed that no screen listens for.
    thumbnail.postTap(shown ? shown->seed() : 0);
}

void PostTableItemCell::showVideo(const PostTableItem& post)
{
    // Sized from the content view's current width; on a phone the video is that width minus 10.
    const std::string markup = fillVideoTemplate(post.articleVideo(), isTablet(), contentView()->frame().width);
    articleVideoView()->loadHTMLString(videoPage(markup), {});
}

void PostTableItemCell::removeVideo()
{
    if (!articleVideoView_)
        return;
    // Loading an empty page before removing the view stops any playback.
    articleVideoView_->loadHTMLString({}, {});
    articleVideoView_->removeFromSuperview();
    articleVideoView_.reset();
}

// ---- Layout --------------------------------------------------------------------

void PostTableItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    const bool tablet = isTablet();
    const bool landscape = isLandscape();
    const double W = frameWidth();
    // W is the screen's width and C is the content view's. The header bars span W, and the
    // controls on the right are placed from C.
    const double C = contentView()->frame().width;

    double top = bodyTop();
    // With a video, the body starts 5 below it rather than at bodyTop. Example: a phone in
    // portrait puts the video at y 70 with height 200, so the body starts at 275.
    if (articleVideoView_) {
        kit::Rect video { 0, 70, C - 10, videoHeight() };
        if (tablet)
            video = { landscape ? 192.0 : 64.0, 160, videoWidth(C), videoHeight() };
        else if (landscape)
            video = { 80, 70, 320, 200 };
        articleVideoView_->setFrame(video);
        top = video.maxY() + 5;
    }

    if (tablet) {
        // On a tablet, a 30-high bar at the top holds the date, and the 120-high header below it
        // holds the avatar, the name, the titles and the menu.
        headerBar()->setFrame({ 0, 30, W, 120 });
        headerBarTwo()->setFrame({ 0, 0, W, 30 });
        postAvatar()->setFrame({ 10, 40, 100, 100 });
        postUserOnline()->setFrame({ 90, 120, 35, 35 });
        postPosterLabel()->setFrame({ 125, 60, 600, 25 });
        postDateLabel()->setFrame({ 10, 5, 300, 20 });
        postTitleLabel()->setFrame({ 125, 105, C - 170, 45 });
        postReply()->setFrame({ C - 44, 115, 24, 24 });
        postPostUserTitle()->setFrame({ 125, 85, 500, 20 });
        postPostUserJoinDate()->setFrame({ W - 420, 45, 400, 20 });
        postPostUserNumPosts()->setFrame({ W - 420, 65, 400, 20 });
    } else {
        // On a phone, one 65-high header holds the avatar at the left and the date at the right;
        // the date's box widens in landscape.
        headerBar()->setFrame({ 0, 0, W, 65 });
        postAvatar()->setFrame({ 5, 5, 55, 55 });
        postUserOnline()->setFrame({ 48, 48, 20, 20 });
        postPosterLabel()->setFrame({ 65, 5, landscape ? 185.0 : 115.0, 20 });
        postDateLabel()->setFrame(landscape ? kit::Rect { W - 210, 5, 200, 20 } : kit::Rect { W - 140, 5, 130, 20 });
        postTitleLabel()->setFrame({ 65, 25, C - 91, 35 });
        postReply()->setFrame({ C - 26, 40, 16, 16 });
    }

    auto body = postBodyLabel();
    placeText(*body, tablet ? 10 : 5, top);
    double below = body->frame().maxY();
    auto likes = likesTextLabel();
    // The likes text goes just under the body; without one, the label shrinks to nothing at the
    // body's bottom.
    if (likes->text()) {
        placeText(*likes, 5, below);
        below = likes->frame().maxY();
    } else {
        likes->setFrame({ 5, below, 0, 0 });
    }

    // The grid starts below the body and the likes text, where the row
    // height left room for it.
    auto shown = item();
    // The grid uses the texts' measured heights rather than the labels' frames, the same sums
    // rowHeightForObject added.
    double textHeight = shown && shown->postBody() ? shown->postBody()->height() : 0;
    if (shown && shown->likesText())
        textHeight += shown->likesText()->height();
    const double step = thumbnailSize() + 5;
    const int perRow = thumbnailsPerRow();
    for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
        const auto column = static_cast<double>(static_cast<int>(i) % perRow);
        const auto row = static_cast<double>(static_cast<int>(i) / perRow);
        // Example: on a phone, the third thumbnail of a 3-wide grid with no video and 100 of text
        // sits at x 5+2*85 = 175 and y 75+25+100 = 200.
        thumbnails_[i]->setFrame({ gridX() + column * step, top + gridGap() + textHeight + row * step, thumbnailSize(), thumbnailSize() });
    }
}

// ---- Button bar ----------------------------------------------------------------

void PostTableItemCell::setButtonBarUp(bool up)
{
    // Acts only on a change, so passing the current state does nothing.
    if (up != buttonBarUp_)
        toggleButtonBar();
}

void PostTableItemCell::toggleButtonBar()
{
    if (buttonBarUp_)
        closeButtonBar();
    else
        openButtonBar();
}

void PostTableItemCell::closeButtonBar()
{
    // The bar lives in the table view, so it has to be removed here; it does not leave along with
    // the cell's own views.
    if (buttonBar_)
        buttonBar_->removeFromSuperview();
    buttonBar_.reset();
    // The tick box goes with the bar, and checkTapped checks for it before using it.
    tickBox_.reset();
    buttonBarUp_ = false;
    setNeedsDisplay();
}

void PostTableItemCell::addBarButton(const std::string& title, double x, double y, void (PostActionTarget::*action)(kit::Button&))
{
    // Each button is 80 by 30, placed 5 to the right of its slot's x.
    auto button = std::make_shared<kit::Button>(kit::Rect { x + 5, y, 80, 30 });
    button->setTitle(kit::localized(title));
    button->setFont(kit::Font::boldSystem(12));
    // FIXME: stretch the picture with a left cap of 10 once buttons have caps.
    button->setBackgroundImage("blueButton.png");
    // The post id as the tag tells the screen which post's button was pressed.
    button->setTag(postID_);
    // Like a platform action sent without a target: the screen showing the
    // item answers it, if it is still there.
    std::weak_ptr<PostTableItem> weak = item();
    // The target is looked up when the button is tapped rather than when the bar is built, so it
    // is whatever the item holds at that moment.
    button->addAction([weak, action](kit::Control& sender) {
        auto shown = weak.lock();
        auto target = shown ? shown->actionTarget() : nullptr;
        if (target)
            ((*target).*action)(static_cast<kit::Button&>(sender));
    });
    buttonBar_->addSubview(button);
}

void PostTableItemCell::openButtonBar()
{
    auto shown = item();
    // A cell without a post item opens no bar, and buttonBarUp_ stays false.
    if (!shown)
        return;
    buttonBarUp_ = true;
    buttonBar_ = std::make_shared<kit::View>();
    buttonBar_->setBackgroundColor(kit::Color::rgb(68, 68, 68, 0.8));

    tickBox_ = std::make_shared<LKThumbViewWithDefault>(kit::Rect { 5, 10, 30, 30 });
    tickBox_->setBackgroundColor(kit::Color::clear());
    tickBox_->setThumbURL(shown->selected() ? kTicked : kUnticked);
    std::weak_ptr<PostTableItemCell> weak = self();
    tickBox_->addAction([weak](kit::Control&) {
        if (auto cell = weak.lock())
            cell->checkTapped();
    });
    buttonBar_->addSubview(tickBox_);

    const double C = contentView()->frame().width;
    // Buttons fill from right to left, starting at the content's right edge.
    double x = C - kBarButtonStep;
    double y = 10;
    double height = kBarRowHeight;
    // Example: with C 320, Quote goes at 230, Edit at 140 and Like at 50. Report would then start
    // at -40, so it wraps to 230 on a second row at y 60, and the height becomes 100.
    auto wrapIfFull = [&] {
        if (x < 40) {
            x = C - kBarButtonStep;
            height += kBarRowHeight;
            y += kBarRowHeight;
        }
    };

    // Quote and Edit come first and are not checked for wrapping.
    if (shown->canPost() && !shown->postDeleted()) {
        addBarButton("Quote", x, y, &PostActionTarget::replyClicked);
        x -= kBarButtonStep;
        if (shown->canEdit()) {
            addBarButton("Edit", x, y, &PostActionTarget::editClicked);
            x -= kBarButtonStep;
        }
    }
    if (shown->canLike()) {
        auto& hub = DataManager::sharedDataManager();
        const int vb = hub.whichVB();
        // A whichVB from 36 to 49 switches the labels from the Like wording to the Thank wording.
        const bool thanks = vb >= 36 && vb < 50;
        // A like still on its way, perhaps from a screen that was left,
        // says so: the page is loaded again when it ends.
        const bool sending = cq::CommandsInFlight::shared().isOut({ "like", std::to_string(postID_) });
        addBarButton(sending ? "Sending..." : shown->likes() ? (thanks ? "Unthank" : "Unlike") : (thanks ? "Thank" : "Like"), x, y,
            &PostActionTarget::likeClicked);
        x -= kBarButtonStep;
    }
    auto& hub = DataManager::sharedDataManager();
    // Report needs the data manager's feature check with these arguments, a logged-in user, a post
    // that is not a PM and no CQ_HIDE_REPORT option.
    if (hub.featureSupported("1.6.1", "1.2.1", "1.0.0", "1.0.0", "1.0.0") && hub.loggedIn() && !shown->isPM()
        && !hub.hasOption("CQ_HIDE_REPORT")) {
        wrapIfFull();
        addBarButton("Report", x, y, &PostActionTarget::reportClicked);
        x -= kBarButtonStep;
    }
    if (!shown->isPM()) {
        wrapIfFull();
        addBarButton("Share", x, y, &PostActionTarget::shareClicked);
    }

    // The bar goes into the table view, over the rows, below the header.
    kit::Point origin { 0, headerBottom() };
    std::shared_ptr<kit::TableView> table;
    // Walks up to the nearest table view. The header's bottom is converted into the table's
    // coordinates so the bar lands just below the header.
    for (auto view = superview(); view && !table; view = view->superview())
        table = std::dynamic_pointer_cast<kit::TableView>(view);
    if (table) {
        if (auto at = convertPoint(origin, *table))
            origin = *at;
    }
    // The height covers every button row, 50 points each.
    buttonBar_->setFrame({ origin.x, origin.y, C, height });
    // A cell out of any table (the presenter's own, for rows out of view)
    // keeps its bar to itself.
    if (table)
        table->addSubview(buttonBar_);
    setNeedsDisplay();
}

void PostTableItemCell::checkTapped()
{
    auto shown = item();
    if (!shown)
        return;
    // The ticked state is kept in the item so it survives cell reuse; the tick box, the header and
    // the screen are all updated from it.
    shown->setSelected(!shown->selected());
    if (tickBox_)
        tickBox_->setThumbURL(shown->selected() ? kTicked : kUnticked);
    paintHeader(shown->selected());
    if (auto target = shown->actionTarget())
        target->queueThread(shown->postID(), shown->selected());
    // Ticking closes the bar.
    if (buttonBarUp_)
        toggleButtonBar();
}

}
