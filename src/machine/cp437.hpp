// Code page 437: the palmtop's character set, as Unicode for the host's terminals and files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// The control bytes that a teletype obeys instead of printing them.
constexpr uint8_t Bell = 7;
constexpr uint8_t Backspace = 8;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr bool isObeyed(uint8_t byte) {
    constexpr uint32_t Obeyed = 1u << Bell | 1u << Backspace | 1u << LineFeed | 1u << CarriageReturn;
    return byte <= CarriageReturn && (Obeyed >> byte & 1u) != 0;
}

// The glyph that the palmtop shows for a byte (control codes included), as a Unicode code point.
char32_t cp437Glyph(uint8_t byte);

void appendUtf8(std::string& out, char32_t codePoint);

// A screen cell as UTF-8: the byte's glyph.
std::string cp437ToUtf8(std::string_view bytes);

// Text for a host log line: bytes 0 to 31 and 127 in caret notation (^@, ^M, ^?), bytes 128 to
// 255 as their glyphs in UTF-8, the rest as they are.
std::string caretNotation(std::string_view bytes);
// The host's own text (a file's name) for a log line: bytes 0 to 31 and 127 in caret notation,
// the others as they are, so that the text never ends the line nor changes its encoding.
std::string hostCaretNotation(std::string_view bytes);

} // namespace velk
