// EmulatedPortfolio: each service traced as the registers it loads, then carried out on the
// screen model, the front end or the host.
#include "machine/emulated_portfolio.hpp"

#include <string>

#include "core/limits.hpp"
#include "core/short_string.hpp"
#include "machine/host_files.hpp"
#include "machine/host_process.hpp"
#include "machine/program_run.hpp"

namespace velk {

namespace {

constexpr size_t LongestFileName = 79;
constexpr size_t LongestCommandTail = 126;
const std::string TwoNuls(2, '\0');

constexpr int CtrlZ = 26;

unsigned boxPosition(int a, int b) {
    return static_cast<unsigned>(b * 256 + a) & 0xFFFFu;
}

// The keyboard read as a file: typed keys until Ctrl-Z.
class KeyboardFile : public InputFile {
  public:
    explicit KeyboardFile(Machine& machine) : machine_(machine) {}
    int next() override {
        if (ended_) return End;
        uint8_t key = machine_.ReadKey();
        if (key == CtrlZ) ended_ = true;
        return ended_ ? End : key;
    }

  private:
    Machine& machine_;
    bool ended_ = false;
};

// A source file that tells the machine which line it is at while it is read.
class CountedFile : public InputFile {
  public:
    CountedFile(EmulatedPortfolio& machine, std::unique_ptr<InputFile> file, std::string name)
        : machine_(machine), file_(std::move(file)) {
        reading_.name = std::move(name);
        machine_.setReading(&reading_);
    }
    // Loads do not nest: the file that replaced this one may already be the one being read.
    ~CountedFile() override {
        if (machine_.reading() == &reading_) machine_.setReading(nullptr);
    }
    // A line end, LF, CR or CR LF, belongs to the line that it ends: the next line begins with
    // the character after it.
    int next() override {
        int c = file_->next();
        bool endGoesOn = c == '\n' && previous_ == '\r';
        if (reading_.atLineEnd && !endGoesOn) {
            ++reading_.line;
            reading_.atLineEnd = false;
        }
        if (c == '\n' || c == '\r') reading_.atLineEnd = true;
        previous_ = c;
        return c;
    }

  private:
    EmulatedPortfolio& machine_;
    std::unique_ptr<InputFile> file_;
    EmulatedPortfolio::Reading reading_;
    int previous_ = InputFile::End;
};

// The screen written as a file.
class ScreenFile : public OutputFile {
  public:
    explicit ScreenFile(Machine& machine) : machine_(machine) {}
    void write(std::string_view bytes) override { machine_.WriteScreenText(bytes); }
    void close() override {}

  private:
    Machine& machine_;
};

} // namespace

EmulatedPortfolio::EmulatedPortfolio(FrontEnd& frontEnd, MachineSettings settings)
    : frontEnd_(frontEnd), settings_(settings), heap_(settings.heapBytes), trace_(settings.trace) {}

void EmulatedPortfolio::EndScreenUpdate() {
    if (--updating_ == 0) screenChanged();
}

void EmulatedPortfolio::WritePlatformMessage(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), settings_.platformOutput);
    std::fflush(settings_.platformOutput);
}

void EmulatedPortfolio::SetVideoMode(int mode) {
    record([&] {
        return std::string("INT 10h AH=00 AL=" + Trace::byte(static_cast<unsigned>(mode)));
    });
    screen_.setVideoMode(mode & 0xFF);
    if (box_) {
        clearedSinceBox_ = true;
        // The loading box goes with the screen it stood on; a message box also waits for a key,
        // so that an error shown just before a refresh can still be read.
        if (keySinceBox_ || !box_->title.empty()) box_.reset();
    }
    screenChanged();
}

void EmulatedPortfolio::PlotPixel(int colour, int x, int y) {
    record([&] {
        return std::string("INT 10h AH=0C AL=" + Trace::byte(static_cast<unsigned>(colour)) +
                           " BH=00 CX=" + Trace::word(static_cast<unsigned>(x)) +
                           " DX=" + Trace::word(static_cast<unsigned>(y)));
    });
    screen_.plotPixel(colour & 0xFF, x, y);
    screenChanged();
}

void EmulatedPortfolio::GotoXY(int column, int row) {
    // The BIOS is given DL and DH, a byte each: a position is what those bytes say, so that the
    // screen agrees with the trace (column 257 is column 1, and column 0 is 256, past the edge).
    auto dl = static_cast<uint8_t>(column - 1);
    auto dh = static_cast<uint8_t>(row - 1);
    record([&] {
        return std::string("INT 10h AH=02 BH=00 DH=" + Trace::byte(dh) + " DL=" + Trace::byte(dl));
    });
    screen_.gotoXY(dl + 1, dh + 1);
}

namespace {
// A signal that ends the program ends it as the end of the keys does, with its own exit code;
// a key that came with it is not used.
void endIfSignalled() {
    if (int code = endingCode()) throw ProgramExit{code};
}
} // namespace

uint8_t EmulatedPortfolio::ReadKey() {
    endIfSignalled();
    std::optional<uint8_t> key = frontEnd_.nextKey(screen_, visibleBox());
    endIfSignalled();
    Interruption::dismiss();
    if (!key) throw ProgramExit{0};
    record([&] { return std::string("INT 21h AH=08 AL=" + Trace::byte(*key)); });
    if (box_) {
        keySinceBox_ = true;
        if (clearedSinceBox_) box_.reset();
    }
    return *key;
}

// A running step looks here when asked to: an ending signal asks too, and ends it.
void EmulatedPortfolio::Attend() {
    endIfSignalled();
    frontEnd_.running(screen_, visibleBox());
}

void EmulatedPortfolio::showBox(Box box) {
    box_ = std::move(box);
    clearedSinceBox_ = false;
    keySinceBox_ = false;
    screenChanged();
}

void EmulatedPortfolio::ShowTitledBox(std::string_view title, std::string_view text, int a, int b) {
    Text shownTitle(title);
    Text shownText(text);
    std::string buffer(shownTitle.view());
    buffer += '\0';
    buffer += shownText.view();
    buffer += TwoNuls;
    record([&] {
        return std::string("INT 60h AH=12 DX=" + Trace::word(boxPosition(a, b)) +
                           " DS:SI=" + Trace::buffer(buffer));
    });
    showBox(Box{shownTitle.str(), shownText.str(), ""});
}

void EmulatedPortfolio::ShowMessageBox(std::string_view text, int a, int b) {
    Text shown(text);
    record([&] {
        return std::string("INT 60h AH=14 DX=" + Trace::word(boxPosition(a, b)) +
                           " DS:SI=" + Trace::buffer(shown.str() + TwoNuls));
    });
    Box box{"", shown.str(), ""};
    if (reading_) box.origin = reading_->name + ":" + std::to_string(reading_->line);
    // The front end is told of the box that the screen now shows, not of a copy of it.
    showBox(std::move(box));
    frontEnd_.messageBoxShown(*box_);
}

void EmulatedPortfolio::Service16(int a, int b) {
    record([&] {
        return std::string("INT 61h AX=16EE BX=0001 CX=" + Trace::word(static_cast<unsigned>(b)) +
                           " DX=" + Trace::word(static_cast<unsigned>(a)));
    });
}

void EmulatedPortfolio::Service17(std::string_view text) {
    Text shown(text);
    record([&] {
        return std::string("INT 61h AH=17 CX=" + Trace::word(static_cast<unsigned>(shown.size())) +
                           " DS:SI=" + Trace::buffer(shown.str() + TwoNuls));
    });
}

void EmulatedPortfolio::Service2D() {
    record([&] { return std::string("INT 61h AH=2D DX=0000"); });
}

void EmulatedPortfolio::RunProgram(std::string_view path, std::string_view commandLine) {
    std::string_view programPath = path.substr(0, LongestFileName);
    std::string_view tail = commandLine.substr(0, LongestCommandTail);
    std::string tailBytes(1, static_cast<char>(tail.size()));
    tailBytes += tail;
    tailBytes += '\r';
    record([&] {
        return std::string("INT 21h AX=4B00 PATH=" + Trace::buffer(programPath) +
                           " TAIL=" + Trace::buffer(tailBytes));
    });
    if (!settings_.sandbox.empty()) return;
    frontEnd_.suspend();
    runHostProgram(programPath, tail,
                   frontEnd_.keysFromStandardInput() ? ProgramInput::NullDevice
                                                     : ProgramInput::Inherited);
    Interruption::dismiss();
    frontEnd_.resume();
}

void EmulatedPortfolio::WriteScreenText(std::string_view text, Writer writer) {
    // The echo writes one character at a time.
    if (text.size() == 1)
        screen_.write(static_cast<uint8_t>(text.front()));
    else
        screen_.write(text);
    if (writer == Writer::Program) {
        std::string lines = transcript_.take(text);
        if (!lines.empty()) frontEnd_.transcriptWritten(lines);
    }
    screenChanged();
}

std::string EmulatedPortfolio::hostName(std::string_view name) const {
    if (settings_.sandbox.empty()) return std::string(name);
    std::string flat(name);
    for (char& c : flat)
        if (c == '/') c = '_';
    if (flat == "." || flat == "..") flat = "_";
    return settings_.sandbox + "/" + flat;
}

std::unique_ptr<InputFile> EmulatedPortfolio::OpenForReading(std::string_view name) {
    name = name.substr(0, LongestFileName);
    std::unique_ptr<InputFile> file;
    if (!name.empty())
        file = openHostFile(hostName(name));
    else if (!(file = frontEnd_.openStandardInput()))
        file = std::make_unique<KeyboardFile>(*this);
    if (!file) return nullptr;
    // Messages name the file as it was given, the empty name too.
    return std::make_unique<CountedFile>(*this, std::move(file), std::string(name));
}

std::unique_ptr<OutputFile> EmulatedPortfolio::CreateFile(std::string_view name, Replace replace) {
    name = name.substr(0, LongestFileName);
    if (!name.empty()) return createHostFile(hostName(name), replace == Replace::WhenComplete);
    if (auto standardOutput = frontEnd_.createStandardOutput()) return standardOutput;
    return std::make_unique<ScreenFile>(*this);
}

} // namespace velk
