// FrontEnd: what the emulated Portfolio needs of the host's side: keys, the boxes, the standard
// files and the terminal while another program runs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.hpp"

namespace velk {

class ScreenModel;

// The status line's texts in every front end that has one: the hint while nothing runs, and
// the notice that takes its place once a step has run that long without reading a key.
inline constexpr const char* QuitHint = "Esc quits";
inline constexpr const char* RunningNotice = "Running; Ctrl-C interrupts it";
inline constexpr std::chrono::milliseconds RunningNoticeAfter{1000};

// A box over the screen, as the Portfolio draws it.
struct Box {
    std::string title; // empty for a message box
    std::string text;
    // Where a message came from while a file loads: its name and the line being read.
    std::string origin;
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // The next key, waiting for it; nothing once the keyboard has ended for good.
    virtual std::optional<uint8_t> nextKey(const ScreenModel& screen, const Box* box) = 0;
    // A message box was shown (titled boxes are only drawn).
    virtual void messageBoxShown(const Box& box) = 0;
    // A program runs; called from time to time when the front end asked for attention.
    virtual void running(const ScreenModel&, const Box*) {}
    // Text of the transcript, in UTF-8 with its line ends, as the program writes it.
    virtual void transcriptWritten(std::string_view) {}
    // The screen model changed while no key is awaited; a front end may draw it.
    virtual void screenChanged(const ScreenModel& screen, const Box* box) = 0;

    // The empty file name: the host's standard input and output. A front end without them
    // answers nothing, and the palmtop's own meaning holds: the keyboard read as a file until
    // Ctrl-Z, and the screen.
    virtual std::unique_ptr<InputFile> openStandardInput() { return nullptr; }
    virtual std::unique_ptr<OutputFile> createStandardOutput() { return nullptr; }

    // Whether the keys are the host's standard input, which a program run must then not read.
    virtual bool keysFromStandardInput() const { return false; }
    // Around the run of another program, which gets the terminal.
    virtual void suspend() {}
    virtual void resume() {}
};

} // namespace velk
