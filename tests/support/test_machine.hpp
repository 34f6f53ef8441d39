// TestMachine: a fresh interpreter on an emulated Portfolio whose keyboard is a script and whose
// boxes, standard output and trace are kept for the test to read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/interpreter.hpp"
#include "machine/emulated_portfolio.hpp"

namespace velk::testing {

class ScriptedFrontEnd : public FrontEnd {
  public:
    std::optional<uint8_t> nextKey(const ScreenModel&, const Box*) override;
    void messageBoxShown(const Box& box) override { messages.push_back(box.text); }
    void screenChanged(const ScreenModel&, const Box*) override {}
    std::unique_ptr<InputFile> openStandardInput() override;
    std::unique_ptr<OutputFile> createStandardOutput() override;

    std::string keys;
    size_t nextKeyAt = 0;
    std::vector<std::string> messages;
    std::string standardOutput;
    // The memory line as it stood when the key at watchedKey was read.
    size_t watchedKey = std::string::npos;
    std::string memoryLineThen;
};

struct MachineOptions {
    uint32_t heap = HeapModel::PalmtopSize;
    std::vector<std::string> arguments;
    bool trace = false;
};

class TestMachine {
  public:
    explicit TestMachine(MachineOptions options = {});
    ~TestMachine();

    // Types the keys and runs the interpreter until they are used up (or Escape ends it);
    // returns the exit code. May be called again to type more.
    int type(const std::string& keys);
    // Adds keys to be typed, without running the interpreter.
    void typeAhead(const std::string& keys) { frontEnd_.keys += keys; }

    // The display texts of the data stack, bottom first, joined by single blanks.
    std::string stack() const;
    int depth() const;
    // The message boxes shown so far, and those of the last type() alone.
    const std::vector<std::string>& messages() const { return frontEnd_.messages; }
    std::vector<std::string> takeMessages();
    const ScreenModel& screen() const { return machine_->screen(); }
    std::string screenRow(int row) const;
    std::string trace();
    const std::string& standardOutput() const { return frontEnd_.standardOutput; }
    uint32_t freeMemory() const { return machine_->heap().totalFree(); }
    uint32_t largestFree() const { return machine_->heap().largestFree(); }
    // The memory line on the screen when the key at `place` of all those typed is read, as a
    // step that the program begins in the middle of another one draws it.
    void watchMemoryLineAt(size_t place) { frontEnd_.watchedKey = place; }
    const std::string& watchedMemoryLine() const { return frontEnd_.memoryLineThen; }
    Interpreter& interpreter() { return *interpreter_; }
    EmulatedPortfolio& machine() { return *machine_; }

  private:
    ScriptedFrontEnd frontEnd_;
    std::FILE* traceFile_ = nullptr;
    std::unique_ptr<EmulatedPortfolio> machine_;
    std::unique_ptr<Interpreter> interpreter_;
    bool started_ = false;
};

// The message boxes that these messages give: each after "Error: ".
std::vector<std::string> errorBoxes(const std::vector<std::string>& messages);

// A scratch file for one test, removed afterwards.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& contents = "", bool create = true);
    ~ScratchFile();
    const std::string& path() const { return path_; }
    std::string contents() const;

  private:
    std::string path_;
};

// The interpreter that the end-to-end tests run: this build's velk, or the one that the
// environment's VELK_TEST_BINARY names (such as the WebAssembly build's launcher).
std::string velkBinary();

// The whole of a file; empty when there is none.
std::string readWhole(const std::string& path);

// The standard files of a child, each a descriptor of the test's that it gets (-1: /dev/null),
// and the folder that it starts in (empty: the test's own).
struct ChildSetting {
    int input = -1;
    int output = -1;
    int errors = -1;
    std::string workingDirectory;
};
// Starts the program (arguments[0]) as a user's shell would: with the signals that end a
// program, or that a failed write raises, at their defaults, even where the tests run in the
// background (which ignores SIGINT) or under a harness that ignores SIGPIPE. Returns its
// process id, or -1 where it could not be started.
pid_t startChild(std::vector<std::string> arguments, const ChildSetting& setting);
// The exit code of a child, waiting for it: 128 plus the signal where one ended it.
int waitForChild(pid_t child);

// The real binary, run as a script would run it.
struct BinaryRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};
BinaryRun runVelk(const std::vector<std::string>& arguments, const std::string& input,
                  const std::string& workingDirectory = "",
                  const std::string& binary = velkBinary());

} // namespace velk::testing
