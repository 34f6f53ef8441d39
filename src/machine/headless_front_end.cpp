// HeadlessFrontEnd: one byte of standard input per key, one line of standard error per box.
#include "machine/headless_front_end.hpp"

#include <string>

#include "machine/cp437.hpp"
#include "machine/host_process.hpp"

namespace velk {

namespace {
constexpr int StrictFailure = 1;
constexpr int CtrlZ = 26;

// The rest of standard input, read as a source file; the keyboard then is at its end too. A
// Ctrl-Z ends the file, and what follows it is never read, not even as keys.
class StandardInputFile : public InputFile {
  public:
    StandardInputFile(DescriptorReader& input, int& last, std::FILE* output)
        : input_(input), last_(last), output_(output) {}
    int next() override {
        if (!input_.buffered()) std::fflush(output_);
        int c = input_.next();
        if (c == CtrlZ) input_.end();
        if (c != End) last_ = c;
        return c;
    }

  private:
    DescriptorReader& input_;
    int& last_;
    std::FILE* output_;
};
} // namespace

HeadlessFrontEnd::HeadlessFrontEnd(bool strict, bool transcript, int input, std::FILE* output,
                                   std::FILE* errors)
    : strict_(strict), transcript_(transcript), input_(input, endingWakeup()), output_(output),
      errors_(errors) {}

void HeadlessFrontEnd::transcriptWritten(std::string_view text) {
    if (transcript_) std::fwrite(text.data(), 1, text.size(), output_);
}

// At the end of the input a carriage return comes first, unless the last byte already ended a
// token, so that a last token without a line end is still read.
std::optional<uint8_t> HeadlessFrontEnd::nextKey(const ScreenModel&, const Box*) {
    // What was written shows before the program waits for what a script sends after it.
    if (!keysEnded_ && !input_.buffered()) std::fflush(output_);
    int key = keysEnded_ ? InputFile::End : input_.next();
    if (key == InputFile::End) {
        if (last_ == InputFile::End || last_ == ' ' || last_ == CarriageReturn || last_ == LineFeed)
            return std::nullopt;
        key = CarriageReturn;
    }
    last_ = key;
    return static_cast<uint8_t>(key);
}

void HeadlessFrontEnd::messageBoxShown(const Box& box) {
    // While a file loads, the line says where: the file's name as given and the line read last.
    // A line end or another control byte in the name is written as in the text, so that the
    // message stays one line.
    std::string line = box.origin.empty() ? "" : hostCaretNotation(box.origin) + ": ";
    line += caretNotation(box.text);
    line += '\n';
    // In its place among what standard output was given before it.
    std::fflush(output_);
    std::fwrite(line.data(), 1, line.size(), errors_);
    std::fflush(errors_);
    if (strict_) throw ProgramExit{StrictFailure};
}

std::unique_ptr<InputFile> HeadlessFrontEnd::openStandardInput() {
    keysEnded_ = true;
    return std::make_unique<StandardInputFile>(input_, last_, output_);
}

std::unique_ptr<OutputFile> HeadlessFrontEnd::createStandardOutput() {
    return streamOutput(output_);
}

} // namespace velk
