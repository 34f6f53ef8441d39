// Trace: register-level lines of the machine services, in call order.
#include "machine/trace.hpp"

#include <utility>

#include "machine/host_files.hpp"

namespace velk {

// Writes trace lines to a FILE the object owns and formats values as hex; close clears file_
// before closing, so the destructor cannot close it again and later lines are dropped.
bool Trace::close() {
    if (!file_) return true;
    std::FILE* file = std::exchange(file_, nullptr);
    return closeCompleted(file);
}

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

void Trace::line(std::string_view text) {
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
}

std::string Trace::byte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string Trace::word(unsigned value) {
    char text[5];
    // The mask keeps the text to four digits plus the terminator: -2 arrives as a large unsigned
    // and gives FFFE.
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string Trace::buffer(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        out += byte(static_cast<uint8_t>(c));
    }
    return out;
}

} // namespace velk
