#include "console/pictures/PictureCanvases.h"

#include "console/pictures/SymbolCanvas.h"

#include "kit/image/ImageDecoder.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageLoader.h"

#include <algorithm>
#include <list>
#include <optional>
#include <utility>

namespace console {

namespace {

// Canvases of a few screenfuls of pictures (a list of avatars, an album's
// previews, a page or two of a photo thread) in symbols and in graphics;
// those the frame draws stay whatever they take.
constexpr std::size_t kKeptBytes = 4u * 1024 * 1024;
// More would only queue sizes a resize has made stale; the rest wait for
// the next frame.
constexpr int kMakingAtOnce = 2;

// The bytes a canvas's lines hold.
std::size_t bytesOf(const std::vector<TextLine>& lines)
{
    std::size_t bytes = lines.capacity() * sizeof(TextLine);
    for (const auto& line : lines) {
        bytes += line.spans().capacity() * sizeof(TextSpan);
        for (const auto& span : line.spans())
            if (span.text.size() >= sizeof(std::string))
                bytes += span.text.capacity();
    }
    return bytes;
}

}

struct PictureCanvases::Entry {
    std::string name;
    // What it was made from, without holding it: the picture's identity and
    // how it is turned, or a digest of its encoded bytes.
    std::uint64_t source = 0;
    kit::ImageOrientation orientation = kit::ImageOrientation::Up;
    std::size_t encodedHash = 0;
    std::size_t encodedSize = 0;
    int columns = 0;
    int rows = 0;
    // Symbols in its colours, or a protocol's picture.
    PictureMode mode;
    bool ready = false;
    std::shared_ptr<const std::vector<TextLine>> lines;
    std::shared_ptr<const GraphicsPicture> graphics;
    std::optional<kit::ImageDecoder::Job> job;
    // The rows that hold the symbols by reference, with the protocol's
    // picture they were made for.
    bool rowsMade = false;
    std::vector<TextLine> heldRows;
    std::shared_ptr<const GraphicsPicture> rowsGraphics;
    std::size_t bytes = 0;
    // The frame that last drew it.
    std::uint64_t frame = 0;

    bool sameAs(const Entry& o) const
    {
        return columns == o.columns && rows == o.rows && mode == o.mode && source == o.source && orientation == o.orientation
            && encodedHash == o.encodedHash && encodedSize == o.encodedSize && name == o.name;
    }
    void count()
    {
        bytes = sizeof(Entry) + name.capacity() + (lines ? bytesOf(*lines) : 0) + (graphics ? graphics->sequence.capacity() : 0)
            + bytesOf(heldRows);
    }
};

namespace {

// What a worker makes: the entry's picture, size and mode alone.
struct Made {
    std::shared_ptr<const std::vector<TextLine>> lines;
    std::shared_ptr<const GraphicsPicture> graphics;
};

struct Job {
    std::optional<kit::Image> image;
    kit::Bytes encoded;
    int columns = 0;
    int rows = 0;
    PictureMode mode;

    Made operator()() const
    {
        std::optional<kit::Image> picture = image;
        // Twice the cells' pixels is all a symbol canvas uses; a protocol's
        // picture wants the cells' own pixels.
        if (!picture) {
            const int side = mode.output == PictureOutput::Symbols ? std::max(columns * 8, rows * 16)
                                                                   : std::max(columns * std::max(mode.cellWidth, 10), rows * std::max(mode.cellHeight, 20));
            picture = kit::Image::decode(encoded, {}, side);
        }
        if (!picture)
            return { std::make_shared<const std::vector<TextLine>>(), nullptr };
        if (mode.output == PictureOutput::Symbols)
            return { std::make_shared<const std::vector<TextLine>>(SymbolCanvas::draw(*picture, columns, rows, mode.colours)), nullptr };
        return { nullptr, GraphicsCanvas::draw(*picture, columns, rows, mode) };
    }
};

}

struct PictureCanvases::State {
    // Most recently used first.
    std::list<Entry> entries;
    std::shared_ptr<kit::ImageDecoder> decoder;
    std::size_t bytes = 0;
    std::uint64_t frame = 1;

    int making() const
    {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.ready; }));
    }
    void recount(Entry& entry)
    {
        bytes -= entry.bytes;
        entry.count();
        bytes += entry.bytes;
    }
    // The least recently drawn leave until the rest fit; what this frame
    // draws and what is being made stay.
    void trim()
    {
        for (auto it = entries.end(); bytes > kKeptBytes && it != entries.begin();) {
            --it;
            if (!it->ready || it->frame == frame)
                continue;
            bytes -= it->bytes;
            it = entries.erase(it);
        }
    }
};

PictureCanvases& PictureCanvases::shared()
{
    static PictureCanvases canvases;
    return canvases;
}

PictureCanvases::PictureCanvases()
    : state_(std::make_shared<State>())
{
}

PictureCanvases::~PictureCanvases() = default;

const std::vector<TextLine>* PictureCanvases::canvasFor(const std::string& name, const kit::Image& image, int columns, int rows, PictureColours colours)
{
    const Entry* entry = find(name, image, {}, columns, rows, { PictureOutput::Symbols, colours });
    return entry ? entry->lines.get() : nullptr;
}

const std::vector<TextLine>* PictureCanvases::canvasFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, PictureColours colours)
{
    const Entry* entry = find(name, std::nullopt, encoded, columns, rows, { PictureOutput::Symbols, colours });
    return entry ? entry->lines.get() : nullptr;
}

std::shared_ptr<const GraphicsPicture> PictureCanvases::graphicsFor(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode)
{
    const Entry* entry = find(name, image, {}, columns, rows, mode);
    return entry ? entry->graphics : nullptr;
}

std::shared_ptr<const GraphicsPicture> PictureCanvases::graphicsFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, const PictureMode& mode)
{
    const Entry* entry = find(name, std::nullopt, encoded, columns, rows, mode);
    return entry ? entry->graphics : nullptr;
}

PictureCanvases::Entry* PictureCanvases::find(const std::string& name, std::optional<kit::Image> image, kit::Bytes encoded, int columns, int rows, const PictureMode& mode)
{
    Entry wanted;
    wanted.name = name;
    if (image) {
        wanted.source = image->identity();
        wanted.orientation = image->orientation();
    } else {
        wanted.encodedHash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
        wanted.encodedSize = encoded.size();
    }
    wanted.columns = columns;
    wanted.rows = rows;
    wanted.mode = mode;
    auto& entries = state_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->sameAs(wanted))
            continue;
        if (it != entries.begin())
            entries.splice(entries.begin(), entries, it);
        entries.front().frame = state_->frame;
        return entries.front().ready ? &entries.front() : nullptr;
    }
    if (state_->making() >= kMakingAtOnce)
        return nullptr;

    if (!state_->decoder)
        state_->decoder = kit::ImageLoader::shared()->decoder();
    // The worker holds the picture while it makes the canvas; the entry never does.
    Job job { std::move(image), std::move(encoded), columns, rows, mode };
    wanted.frame = state_->frame;
    entries.push_front(std::move(wanted));
    state_->recount(entries.front());

    std::weak_ptr<State> weak = state_;
    const kit::ImageDecoder::Job id = state_->decoder->perform<Made>(std::move(job), [weak, key = &entries.front()](Made made) {
        auto state = weak.lock();
        if (!state)
            return;
        // The entry is still there: clear() cancels the work of those it drops.
        for (auto& entry : state->entries) {
            if (&entry == key) {
                entry.lines = std::move(made.lines);
                entry.graphics = std::move(made.graphics);
                entry.ready = true;
                entry.job.reset();
                state->recount(entry);
                state->trim();
                kit::Display::setNeeded();
                break;
            }
        }
    });
    entries.front().job = id;
    return nullptr;
}

namespace {

template<class Source>
std::optional<std::vector<TextLine>> linesFor(PictureCanvases& canvases, const std::string& name, const Source& source, int columns, int rows, const PictureMode& mode)
{
    const auto* symbols = canvases.canvasFor(name, source, columns, rows, mode.colours);
    if (!symbols)
        return std::nullopt;
    std::vector<TextLine> lines = *symbols;
    if (mode.output == PictureOutput::Symbols || mode.output == PictureOutput::Name || lines.empty())
        return lines;
    const auto graphics = canvases.graphicsFor(name, source, columns, rows, mode);
    if (!graphics)
        return lines;
    lines.resize(static_cast<std::size_t>(graphics->rows));
    for (int row = 0; row < graphics->rows; ++row) {
        const TextLine& symbolRow = lines[static_cast<std::size_t>(row)];
        TextLine marked;
        bool first = true;
        for (const auto& span : symbolRow.spans()) {
            TextAttr attr = span.attr;
            if (first) {
                attr.picture = graphics;
                attr.pictureRow = row;
                first = false;
            }
            marked.append(span.text, attr);
        }
        // The cells the picture covers, whatever the symbols took.
        if (marked.width() < graphics->columns) {
            TextAttr attr;
            if (first) {
                attr.picture = graphics;
                attr.pictureRow = row;
            }
            marked.append(std::string(static_cast<std::size_t>(graphics->columns - marked.width()), ' '), attr);
        }
        lines[static_cast<std::size_t>(row)] = std::move(marked);
    }
    return lines;
}

}

std::optional<std::vector<TextLine>> PictureCanvases::pictureLines(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode)
{
    return linesFor(*this, name, image, columns, rows, mode);
}

std::optional<std::vector<TextLine>> PictureCanvases::pictureLines(const std::string& name, const kit::Bytes& encoded, int columns, int rows, const PictureMode& mode)
{
    return linesFor(*this, name, encoded, columns, rows, mode);
}

std::optional<std::vector<TextLine>> PictureCanvases::pictureRows(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode)
{
    Entry* entry = find(name, image, {}, columns, rows, { PictureOutput::Symbols, mode.colours });
    if (!entry)
        return std::nullopt;
    std::shared_ptr<const GraphicsPicture> graphics;
    // The protocol's picture's look-up leaves the canvas's entry where it
    // is: near the front, where nothing is dropped.
    if (mode.output != PictureOutput::Symbols && mode.output != PictureOutput::Name && entry->lines && !entry->lines->empty())
        graphics = graphicsFor(name, image, columns, rows, mode);
    return rowsOf(*entry, graphics);
}

std::vector<TextLine> PictureCanvases::rowsOf(Entry& entry, const std::shared_ptr<const GraphicsPicture>& graphics)
{
    // Made once for each canvas and protocol picture: a frame copies them as they are.
    if (entry.rowsMade && entry.rowsGraphics == graphics)
        return entry.heldRows;
    entry.heldRows.clear();
    entry.rowsMade = true;
    const std::size_t before = entry.bytes;
    entry.rowsGraphics = graphics;
    const auto& symbols = entry.lines;
    const int count = graphics ? graphics->rows : (symbols ? static_cast<int>(symbols->size()) : 0);
    for (int row = 0; row < count; ++row) {
        TextAttr attr;
        attr.symbols = symbols;
        attr.symbolRow = row;
        if (graphics) {
            attr.picture = graphics;
            attr.pictureRow = row;
        }
        std::string text = symbols && row < static_cast<int>(symbols->size()) ? (*symbols)[static_cast<std::size_t>(row)].plain() : std::string();
        // The cells the protocol's picture covers, whatever the symbols took.
        if (const int missing = (graphics ? graphics->columns : 0) - TextLine::columns(text); missing > 0)
            text.append(static_cast<std::size_t>(missing), ' ');
        entry.heldRows.emplace_back(std::move(text), attr);
    }
    state_->bytes -= before;
    entry.count();
    state_->bytes += entry.bytes;
    return entry.heldRows;
}

int PictureCanvases::makingCount() const
{
    return state_->making();
}

std::size_t PictureCanvases::byteCount() const
{
    return state_->bytes;
}

std::size_t PictureCanvases::count() const
{
    return state_->entries.size();
}

void PictureCanvases::startFrame()
{
    ++state_->frame;
    state_->trim();
}

void PictureCanvases::clear()
{
    for (const auto& entry : state_->entries)
        if (entry.job && state_->decoder)
            state_->decoder->cancel(*entry.job);
    state_->entries.clear();
    state_->bytes = 0;
}

}
