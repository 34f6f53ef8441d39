// Host files behind the DOS file services: reading source files, writing the output file and
// the definitions file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "machine/machine.hpp"

namespace velk {

// Whether the host can be handed the name as written. Its calls end a name at its first NUL, so
// a name that holds one would reach another file or program than the one it names.
inline bool nameTheHostCanTake(std::string_view name) {
    return name.find('\0') == std::string_view::npos;
}

// Nothing when the file cannot be opened, is a directory, or has a name the host cannot take.
std::unique_ptr<InputFile> openHostFile(std::string_view name);
// replaceWhenComplete: the text goes to a new file beside the old one, which is replaced only
// when the new text is complete and written without error; a failed save leaves the old file.
std::unique_ptr<OutputFile> createHostFile(std::string_view name, bool replaceWhenComplete);

// A file of the command line made afresh for writing (the trace, the image), on a descriptor above
// the standard ones even where one of those is closed, which is then left free for its own use.
// Null when the file cannot be made.
std::FILE* createAboveStandardFiles(const std::string& path);

// Reading from a file descriptor that the caller keeps open (standard input).
class DescriptorReader {
  public:
    // wakeup: a descriptor that ends the input when it becomes readable, or -1.
    explicit DescriptorReader(int descriptor, int wakeup = -1)
        : descriptor_(descriptor), wakeup_(wakeup) {}
    int next(); // a byte, or InputFile::End
    // Whether the next byte is read already, so that next will not wait for it.
    bool buffered() const { return position_ < length_; }
    // From now on the input is at its end, whatever is left of it.
    void end() {
        ended_ = true;
        position_ = length_;
    }

  private:
    bool wokenUp();
    int descriptor_;
    int wakeup_;
    unsigned char buffer_[65536];
    size_t length_ = 0;
    size_t position_ = 0;
    bool ended_ = false;
};

// Completes and closes a file; false when some of it could not be written.
bool closeCompleted(std::FILE* file);

// Writing to a stream that the caller keeps open (standard output).
std::unique_ptr<OutputFile> streamOutput(std::FILE* stream);

} // namespace velk
