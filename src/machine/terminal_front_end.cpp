// TerminalFrontEnd: placeholder until the ncurses front end lands.
#include "machine/terminal_front_end.hpp"

namespace velk {
struct TerminalFrontEnd::State {};
TerminalFrontEnd::TerminalFrontEnd() = default;
TerminalFrontEnd::~TerminalFrontEnd() = default;
std::optional<uint8_t> TerminalFrontEnd::nextKey(const ScreenModel&, const Box*) { return std::nullopt; }
void TerminalFrontEnd::messageBoxShown(const Box&) {}
void TerminalFrontEnd::screenChanged(const ScreenModel&, const Box*) {}
void TerminalFrontEnd::suspend() {}
void TerminalFrontEnd::resume() {}
} // namespace velk
