// Trace: one line per machine service call, as the registers it loads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velk {

class Trace {
  public:
    Trace() = default;
    explicit Trace(std::FILE* file) : file_(file) {}
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace();

    bool enabled() const { return file_ != nullptr; }
    void line(std::string_view text);
    void flush() {
        if (file_) std::fflush(file_);
    }
    // Completes the file; false when any of it could not be written.
    bool close();

    static std::string byte(unsigned value);           // two upper-case hex digits
    static std::string word(unsigned value);           // four, two's complement for negatives
    static std::string buffer(std::string_view bytes); // "45 72 00 00"

  private:
    std::FILE* file_ = nullptr;
};

} // namespace velk
