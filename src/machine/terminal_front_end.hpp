// TerminalFrontEnd: the palmtop's screen in a real terminal, drawn with ncurses.
#pragma once

#include <memory>
#include <stdexcept>

#include "machine/front_end.hpp"

namespace velk {

// The terminal cannot show the screen (an unknown type, or one that cannot place the cursor).
struct TerminalUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalFrontEnd : public FrontEnd {
  public:
    // Both called from signal handlers: onInterrupt when Ctrl-C is pressed while a program runs;
    // onAttention by a timer while it runs, answered by a call of running, in which the status
    // line may say that it runs.
    TerminalFrontEnd(void (*onInterrupt)(), void (*onAttention)());
    ~TerminalFrontEnd() override;
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    std::optional<uint8_t> nextKey(const ScreenModel& screen, const Box* box) override;
    void messageBoxShown(const Box& box) override;
    void screenChanged(const ScreenModel& screen, const Box* box) override;
    void running(const ScreenModel& screen, const Box* box) override;
    void transcriptWritten(std::string_view text) override;
    void suspend() override;
    // A line for the status line until the first key, such as how to load the prelude.
    void setHint(std::string hint);
    void resume() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velk
