// The fuzzing machine: a scripted keyboard over the emulated Portfolio, in a sandbox.
#include "fuzz_machine.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/interpreter.hpp"
#include "machine/emulated_portfolio.hpp"

namespace velk::fuzzing {

namespace {

// Enough for every ordinary step, and a bound on the loops that never end.
constexpr unsigned long ChecksPerStep = 500;
// A program may also go on for ever from step to step, as a file that loads itself does: after
// this many steps, far more than any input of the fuzzers needs, it ends as Escape ends it.
constexpr unsigned long MostSteps = 20000;

// StartUp, then steps until the program ends or MostSteps have run; the program's exit code.
int runBounded(Interpreter& interpreter) {
    int code = 0;
    try {
        interpreter.StartUp();
        for (unsigned long step = 0; step < MostSteps; ++step)
            interpreter.guardedStep();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    interpreter.finish();
    return code;
}

class FuzzFrontEnd : public FrontEnd {
  public:
    explicit FuzzFrontEnd(const std::string& keys) : keys_(keys) {}
    std::optional<uint8_t> nextKey(const ScreenModel&, const Box*) override {
        if (next_ >= keys_.size() || keysEnded_) return std::nullopt;
        return static_cast<uint8_t>(keys_[next_++]);
    }
    void messageBoxShown(const Box&) override { ++outcome.messages; }
    void screenChanged(const ScreenModel&, const Box*) override {}
    // As in the headless front end, the rest of the keys is then a file, and the keyboard is
    // at its end.
    std::unique_ptr<InputFile> openStandardInput() override {
        keysEnded_ = true;
        return std::make_unique<Rest>(*this);
    }
    std::unique_ptr<OutputFile> createStandardOutput() override {
        return std::make_unique<Collected>(outcome.standardOutput);
    }

    Outcome outcome;

  private:
    struct Rest : InputFile {
        explicit Rest(FuzzFrontEnd& keyboard) : keyboard_(keyboard) {}
        // As in the headless front end, a Ctrl-Z ends the keys with the file.
        int next() override {
            if (keyboard_.next_ >= keyboard_.keys_.size()) return End;
            auto c = static_cast<uint8_t>(keyboard_.keys_[keyboard_.next_++]);
            if (c == CtrlZ) keyboard_.next_ = keyboard_.keys_.size();
            return c;
        }
        static constexpr uint8_t CtrlZ = 26;
        FuzzFrontEnd& keyboard_;
    };
    struct Collected : OutputFile {
        explicit Collected(std::string& out) : out_(out) {}
        void write(std::string_view bytes) override { out_ += bytes; }
        void close() override {}
        std::string& out_;
    };

    const std::string& keys_;
    size_t next_ = 0;
    bool keysEnded_ = false;
};

} // namespace

const std::string& scratchFolder() {
    // In memory where the host has a tmpfs: a folder on disk costs more in its file system's
    // bookkeeping than most inputs cost to run.
    static const std::string folder = [] {
        std::error_code ignored;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored) &&
                                             ::access("/dev/shm", W_OK | X_OK) == 0
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "velk-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    // Gone when the fuzzer ends, since it holds memory where it is on a tmpfs.
    static const struct Removal {
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removal;
    return folder;
}

void emptyScratchFolder() {
    // The folder itself stays, and so does its listing, read again from the start: most inputs
    // leave nothing in it, and then this is one look, with no buffer to make.
    static DIR* const listing = ::opendir(scratchFolder().c_str());
    ::rewinddir(listing);
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") left.emplace_back(name);
    }
    // A file goes at once, relative to the folder; only what is not a file needs a walk.
    for (const std::string& name : left)
        if (::unlinkat(::dirfd(listing), name.c_str(), 0) != 0)
            std::filesystem::remove_all(scratchFolder() + "/" + name);
}

// Written with the system's calls: a file stream's buffer costs more to make than the input
// costs to write.
void writeScratchFile(const std::string& name, const std::string& contents) {
    std::string path = scratchFolder() + "/" + name;
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    for (size_t written = 0; written < contents.size();) {
        ssize_t count = ::write(file, contents.data() + written, contents.size() - written);
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    ::close(file);
}

std::string readScratchFile(const std::string& name) {
    std::ifstream in(scratchFolder() + "/" + name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

uint32_t heapFor(size_t inputSize) {
    constexpr uint32_t Roomy = 1 << 20;
    return inputSize % 4 == 3 ? Roomy : 0;
}

Outcome runKeys(const std::string& keys, const std::vector<std::string>& arguments,
                uint32_t heapBytes) {
    FuzzFrontEnd frontEnd(keys);
    MachineSettings settings;
    if (heapBytes != 0) settings.heapBytes = heapBytes;
    settings.sandbox = scratchFolder();
    settings.platformOutput = nullptr;
    EmulatedPortfolio machine(frontEnd, settings);
    {
        Interpreter interpreter(machine, arguments);
        interpreter.setStepBudget(ChecksPerStep);
        frontEnd.outcome.exitCode = runBounded(interpreter);
    }
    // Everything the interpreter made has been given back.
    if (machine.heap().totalFree() != machine.heap().size() ||
        machine.heap().largestFree() != machine.heap().size())
        std::abort();
    return frontEnd.outcome;
}

} // namespace velk::fuzzing
