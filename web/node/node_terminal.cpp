// The node build has no terminal front end: there is no curses for WebAssembly, so velk runs
// headless there even on a terminal, and says so, as it does on a terminal that it cannot use.
#include <emscripten.h>

#include "machine/terminal_front_end.hpp"

// Whether a descriptor is a terminal, as node sees it: emscripten's own isatty takes the
// standard streams for terminals whatever they are, pipes and files included.
EM_JS(int, velk_node_isatty, (int descriptor),
      { return require("tty").isatty(descriptor) ? 1 : 0; });

extern "C" int isatty(int descriptor) {
    return velk_node_isatty(descriptor);
}

namespace velk {

struct TerminalFrontEnd::State {};

TerminalFrontEnd::TerminalFrontEnd(void (*)(), void (*)()) {
    throw TerminalUnavailable("this build has no terminal front end");
}

TerminalFrontEnd::~TerminalFrontEnd() = default;
std::optional<uint8_t> TerminalFrontEnd::nextKey(const ScreenModel&, const Box*) {
    return std::nullopt;
}
void TerminalFrontEnd::messageBoxShown(const Box&) {}
void TerminalFrontEnd::screenChanged(const ScreenModel&, const Box*) {}
void TerminalFrontEnd::running(const ScreenModel&, const Box*) {}
void TerminalFrontEnd::transcriptWritten(std::string_view) {}
void TerminalFrontEnd::suspend() {}
void TerminalFrontEnd::setHint(std::string) {}
void TerminalFrontEnd::resume() {}

} // namespace velk
