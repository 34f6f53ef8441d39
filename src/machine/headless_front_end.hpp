// HeadlessFrontEnd: keys from standard input, boxes on standard error; what scripts, pipes and
// the tests use.
#pragma once

#include <cstdio>

#include "machine/front_end.hpp"
#include "machine/host_files.hpp"

namespace velk {

class HeadlessFrontEnd : public FrontEnd {
  public:
    // strict: the first error box ends the program with exit code 1.
    // transcript: the program's screen text also goes to standard output.
    explicit HeadlessFrontEnd(bool strict = false, bool transcript = false, int input = 0,
                              std::FILE* output = stdout, std::FILE* errors = stderr);

    std::optional<uint8_t> nextKey(const ScreenModel& screen, const Box* box) override;
    void messageBoxShown(const Box& box) override;
    void screenChanged(const ScreenModel&, const Box*) override {}
    void transcriptWritten(std::string_view text) override;
    std::unique_ptr<InputFile> openStandardInput() override;
    std::unique_ptr<OutputFile> createStandardOutput() override;
    bool keysFromStandardInput() const override { return true; }

  private:
    bool strict_;
    bool transcript_;
    DescriptorReader input_;
    // The last byte of standard input read, as a key or by the file that is the rest of it.
    int last_ = InputFile::End;
    // Once the rest of standard input is a file, the keyboard is at its end.
    bool keysEnded_ = false;
    std::FILE* output_;
    std::FILE* errors_;
};

} // namespace velk
