// ScreenModel: console semantics of the text screen and the pixels of the graphics screen.
#include "machine/screen_model.hpp"

#include <algorithm>
#include <cstring>

#include "machine/cp437.hpp"

namespace velk {

void ScreenModel::clear() {
    cells_.fill(' ');
    // The text screen is cleared before every token; its pixels are most often all clear already.
    if (pixelsTouched_) {
        pixels_.reset();
        pixelsTouched_ = false;
    }
    column_ = 1;
    row_ = 1;
    ++generation_;
}

void ScreenModel::setVideoMode(int mode) {
    mode_ = mode;
    clear();
}

void ScreenModel::lineFeed() {
    if (row_ < Rows) {
        ++row_;
        return;
    }
    std::memmove(cells_.data(), cells_.data() + Columns, Columns * (Rows - 1));
    std::fill(cells_.end() - Columns, cells_.end(), ' ');
}

// Past the row's last column the cursor goes on to the start of the next row.
void ScreenModel::advance(int columns) {
    column_ += columns;
    if (column_ > Columns) {
        column_ = 1;
        lineFeed();
    }
}

void ScreenModel::writeAnyByte(uint8_t byte) {
    switch (byte) {
    case CarriageReturn: column_ = 1; break;
    case LineFeed: lineFeed(); break;
    case Backspace: column_ = std::max(1, column_ - 1); break;
    case Bell: break;
    default: cells_[index(column_, row_)] = byte; advance(1);
    }
    ++generation_;
}

namespace {

// Sixteen bytes as one value of the compiler's vector extension, which takes them at once where
// the host has such instructions.
typedef uint8_t Block __attribute__((vector_size(16)));

// Whether any of sixteen bytes may be an obeyed control byte: one below 14, where every obeyed
// byte lies.
bool mayHoldObeyed(const char* bytes) {
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    auto low = block < 14;
    uint64_t halves[2];
    std::memcpy(halves, &low, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// How many of the first `length` bytes come before the first control byte that is obeyed.
// Sixteen bytes at a time are looked at while none of them may be one; the last sixteen, which
// overlap those looked at, settle the rest at once when none of them may be one either.
size_t plainRun(const char* bytes, size_t length) {
    size_t run = 0;
    for (; run + 16 <= length; run += 16)
        if (mayHoldObeyed(bytes + run)) break;
    if (run + 16 > length && length >= 16 && !mayHoldObeyed(bytes + length - 16)) return length;
    while (run < length && !isObeyed(static_cast<uint8_t>(bytes[run])))
        ++run;
    return run;
}

} // namespace

// The stack display writes whole rows at a time: the plain characters that go in up to the
// row's last column are copied at once, and a run that fills the row moves on to the next row
// as its last character would; a control byte takes the byte's way.
void ScreenModel::write(std::string_view bytes) {
    const char* next = bytes.data();
    const char* end = next + bytes.size();
    while (next != end) {
        auto room =
            std::min(static_cast<size_t>(Columns + 1 - column_), static_cast<size_t>(end - next));
        size_t run = plainRun(next, room);
        if (run == 0) {
            writeAnyByte(static_cast<uint8_t>(*next++));
            continue;
        }
        std::memcpy(&cells_[index(column_, row_)], next, run);
        next += run;
        ++generation_;
        advance(static_cast<int>(run));
    }
}

void ScreenModel::plotPixel(int colour, int x, int y) {
    if (x < 0 || x >= PixelWidth || y < 0 || y >= PixelHeight) return;
    auto bit = static_cast<size_t>(y * PixelWidth + x);
    pixelsTouched_ = true;
    if (colour & 0x80)
        pixels_.flip(bit);
    else
        pixels_.set(bit, (colour & 1) != 0);
    ++generation_;
}

std::string ScreenModel::rowBytes(int row) const {
    return std::string(reinterpret_cast<const char*>(&cells_[index(1, row)]), Columns);
}

std::string ScreenModel::dump() const {
    std::string out;
    if (inGraphicsMode()) {
        for (int y = 0; y < PixelHeight; ++y) {
            for (int x = 0; x < PixelWidth; ++x)
                out += pixel(x, y) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    for (int row = 1; row <= Rows; ++row) {
        std::string line = cp437ToUtf8(rowBytes(row));
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace velk
