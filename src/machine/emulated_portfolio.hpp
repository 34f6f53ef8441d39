// EmulatedPortfolio: the palmtop's services on the host, over one screen model, one heap and one
// trace, whichever front end shows them.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "machine/front_end.hpp"
#include "machine/heap_model.hpp"
#include "machine/machine.hpp"
#include "machine/screen_model.hpp"
#include "machine/trace.hpp"
#include "machine/transcript.hpp"

namespace velk {

// The heap of a session without FILE, as velk starts it: the standard vocabulary that it loads
// fills most of the palmtop's own heap.
inline constexpr uint32_t VocabularyHeap = 65536;

struct MachineSettings {
    bool portfolio = true; // false: a plain PC without the BIOS extension
    uint32_t heapBytes = HeapModel::PalmtopSize;
    std::FILE* trace = nullptr; // taken over; closed with the machine
    std::FILE* platformOutput = stdout;
    // When set, every named file lies in this folder, whatever its name says, and no program is
    // run: for fuzzing, where no input may reach the rest of the host.
    std::string sandbox;
};

class EmulatedPortfolio : public Machine {
  public:
    EmulatedPortfolio(FrontEnd& frontEnd, MachineSettings settings);

    bool PortfolioPresent() override { return settings_.portfolio; }
    void WritePlatformMessage(std::string_view text) override;
    void SetVideoMode(int mode) override;
    void PlotPixel(int colour, int x, int y) override;
    void GotoXY(int column, int row) override;
    uint8_t ReadKey() override;
    void ShowTitledBox(std::string_view title, std::string_view text, int a, int b) override;
    void ShowMessageBox(std::string_view text, int a, int b) override;
    void Service16(int a, int b) override;
    void Service17(std::string_view text) override;
    void Service2D() override;
    void RunProgram(std::string_view path, std::string_view commandLine) override;
    void WriteScreenText(std::string_view text, Writer writer = Writer::Program) override;
    void Attend() override;
    void BeginScreenUpdate() override { ++updating_; }
    void EndScreenUpdate() override;
    std::unique_ptr<InputFile> OpenForReading(std::string_view name) override;
    std::unique_ptr<OutputFile> CreateFile(std::string_view name, Replace replace) override;
    HeapModel& heap() override { return heap_; }

    const ScreenModel& screen() const { return screen_; }
    void flushTrace() { trace_.flush(); }
    // Completes the trace file; false when some of it could not be written.
    bool finishTrace() { return trace_.close(); }
    // The box over the screen, while it is still to be seen.
    const Box* visibleBox() const { return box_ ? &*box_ : nullptr; }

    // The source file being read, with the line of the character read last; for the origin of
    // messages.
    struct Reading {
        std::string name;
        int line = 1;
        bool atLineEnd = false;
    };
    const Reading* reading() const { return reading_; }
    void setReading(const Reading* reading) { reading_ = reading; }

  private:
    void showBox(Box box);
    // Told to the front end at once, or at the end of the update in progress.
    void screenChanged() {
        if (updating_ == 0) frontEnd_.screenChanged(screen_, visibleBox());
    }
    std::string hostName(std::string_view name) const;
    // A trace line is only made when a trace is written.
    template <typename MakeLine> void record(MakeLine makeLine) {
        if (trace_.enabled()) trace_.line(makeLine());
    }

    FrontEnd& frontEnd_;
    MachineSettings settings_;
    ScreenModel screen_;
    HeapModel heap_;
    Transcript transcript_;
    Trace trace_;
    // A box stays until the screen has been cleared and a key read after it was shown, so that
    // an error shown just before a refresh can still be read.
    std::optional<Box> box_;
    bool clearedSinceBox_ = false;
    bool keySinceBox_ = false;
    int updating_ = 0;
    const Reading* reading_ = nullptr;
};

} // namespace velk
