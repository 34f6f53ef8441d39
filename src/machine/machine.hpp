// Machine: the services through which the interpreter reaches the screen, the keyboard, DOS and
// the Portfolio BIOS. The interpreter above this interface never knows that it runs on a host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velk {

class HeapModel;

// A source file being read: its bytes one at a time, exactly as stored.
class InputFile {
  public:
    virtual ~InputFile() = default;
    static constexpr int End = -1;
    virtual int next() = 0; // a byte 0 to 255, or End
};

// A file being written. Write errors are not reported to the interpreter; close completes the
// file. A file dropped without close is completed too, except one that replaces an old file only
// when complete, which is then given up.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void close() = 0;
};

// The video modes of the BIOS: the text screen and the 240 x 64 graphics screen.
constexpr int TextVideoMode = 3;
constexpr int GraphicsVideoMode = 6;

class Machine {
  public:
    virtual ~Machine() = default;

    // The platform check: is the Portfolio BIOS extension there (interrupt vector 60h set)?
    virtual bool PortfolioPresent() = 0;
    // Written by the failed platform check, before any screen exists.
    virtual void WritePlatformMessage(std::string_view text) = 0;

    virtual void SetVideoMode(int mode) = 0;
    void TextMode() { SetVideoMode(TextVideoMode); }
    virtual void PlotPixel(int colour, int x, int y) = 0;
    virtual void GotoXY(int column, int row) = 0;
    // Waits for a key. When the keyboard has no more keys for ever (the end of a script's
    // input), the program ends as Escape ends it: this call does not return.
    virtual uint8_t ReadKey() = 0;
    virtual void ShowTitledBox(std::string_view title, std::string_view text, int a, int b) = 0;
    virtual void ShowMessageBox(std::string_view text, int a, int b) = 0;
    virtual void Service16(int a, int b) = 0;
    virtual void Service17(std::string_view text) = 0;
    virtual void Service2D() = 0;
    virtual void RunProgram(std::string_view path, std::string_view commandLine) = 0;
    // DOS standard output: the characters go to the screen at the cursor at once. The program's
    // own text (Print, the banner, the word listing) is also the transcript; the refresh that
    // draws the stack and the memory line, and the echo of typed keys, are not.
    enum class Writer { Program, Refresh, Echo };
    virtual void WriteScreenText(std::string_view text, Writer writer = Writer::Program) = 0;
    // The host asked to look at the machine while a program runs, which may tell the user that it
    // is running.
    virtual void Attend() {}
    // Around a redraw of the whole screen: a front end shows the screen before or after, never
    // the half-drawn picture in between.
    virtual void BeginScreenUpdate() {}
    virtual void EndScreenUpdate() {}

    // Files by name, used as written; the empty name is the standard input or output. Nothing
    // is returned when the file cannot be opened or created.
    virtual std::unique_ptr<InputFile> OpenForReading(std::string_view name) = 0;
    // A file that replaces an old one only once it is complete (for the definitions file), or
    // one that is written as it goes (the output file).
    enum class Replace { WhenComplete, AtOnce };
    virtual std::unique_ptr<OutputFile> CreateFile(std::string_view name, Replace replace) = 0;

    virtual HeapModel& heap() = 0;
};

class ScreenUpdate {
  public:
    explicit ScreenUpdate(Machine& machine) : machine_(machine) { machine_.BeginScreenUpdate(); }
    ~ScreenUpdate() { machine_.EndScreenUpdate(); }
    ScreenUpdate(const ScreenUpdate&) = delete;
    ScreenUpdate& operator=(const ScreenUpdate&) = delete;

  private:
    Machine& machine_;
};

// How the program ends: thrown by the services that end it (Escape, the end of the keyboard) and
// caught once, where the interpreter was started.
struct ProgramExit {
    int code;
};

} // namespace velk
