// Transcript: the program's screen text as a teletype would have printed it.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// CR LF, a lone LF and a lone CR each end a line, written as one line feed; backspace and bell
// leave nothing on paper; every other byte is its CP437 character in UTF-8. A CR LF may come in
// two writes, so the CR last seen is remembered.
class Transcript {
  public:
    // The lines that these bytes of screen text add, in UTF-8.
    std::string take(std::string_view bytes);

  private:
    bool afterReturn_ = false;
};

} // namespace velk
