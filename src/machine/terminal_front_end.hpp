// TerminalFrontEnd: the palmtop's screen in a real terminal, drawn with ncurses.
#pragma once

#include <memory>

#include "machine/front_end.hpp"

namespace velk {

class TerminalFrontEnd : public FrontEnd {
public:
    TerminalFrontEnd();
    ~TerminalFrontEnd() override;
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    std::optional<uint8_t> nextKey(const ScreenModel& screen, const Box* box) override;
    void messageBoxShown(const Box& box) override;
    void screenChanged(const ScreenModel& screen, const Box* box) override;
    void suspend() override;
    void resume() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velk
