// ShortString: a length-prefixed text of fixed capacity, cut silently on assignment, as the
// palmtop keeps its names, tokens and values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velk {

template <size_t Capacity> class ShortString {
    static_assert(Capacity < 256);

  public:
    ShortString() = default;
    ShortString(std::string_view text) { assign(text); }
    ShortString(const char* text) : ShortString(std::string_view(text)) {}
    ShortString(const std::string& text) : ShortString(std::string_view(text)) {}
    // A text fixed when the program is built, such as the booleans'.
    struct Constant {};
    constexpr ShortString(Constant, std::string_view text)
        : length_(static_cast<uint8_t>(std::min(text.size(), Capacity))), chars_{} {
        for (size_t i = 0; i < length_; ++i)
            chars_[i] = text[i];
    }

    void assign(std::string_view text) {
        length_ = static_cast<uint8_t>(std::min(text.size(), Capacity));
        std::memcpy(chars_, text.data(), length_);
    }
    void append(std::string_view text) {
        size_t room = Capacity - length_;
        size_t taken = std::min(room, text.size());
        std::memcpy(chars_ + length_, text.data(), taken);
        length_ = static_cast<uint8_t>(length_ + taken);
    }
    void append(char c) {
        if (length_ < Capacity) chars_[length_++] = c;
    }
    void popBack() {
        if (length_ > 0) --length_;
    }
    // The last n characters go, or all of them when there are fewer.
    void dropBack(size_t n) { length_ = static_cast<uint8_t>(n < length_ ? length_ - n : 0); }
    void clear() { length_ = 0; }

    std::string_view view() const { return {chars_, length_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    bool full() const { return length_ == Capacity; }
    char operator[](size_t i) const { return chars_[i]; }
    char& operator[](size_t i) { return chars_[i]; }
    char front() const { return chars_[0]; }
    char back() const { return chars_[length_ - 1]; }

    friend bool operator==(const ShortString& a, const ShortString& b) {
        return a.view() == b.view();
    }

  private:
    uint8_t length_ = 0;
    char chars_[Capacity];
};

// Protocol texts, String values, tokens and messages.
using Text = ShortString<40>;
// Definition names.
using Name = ShortString<9>;

} // namespace velk
