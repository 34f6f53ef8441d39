// Reader: the interpreter's only source of program text, from the keyboard or a loaded file,
// with the output file beside it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "core/data_stack.hpp"
#include "core/value.hpp"
#include "dictionary/dictionary.hpp"
#include "machine/machine.hpp"

namespace velk {

// The screen refresh, which belongs to the interpreter: the reader draws it between the tokens
// of a vector literal and at the end of loading.
class Display {
  public:
    virtual void RefreshDisplay() = 0;

  protected:
    ~Display() = default;
};

class Reader {
  public:
    // Starts loading the file that the first argument names, if there is one.
    Reader(Context& context, DataStack& stack, Dictionary& dictionary, Display& refresh,
           const std::vector<std::string>& arguments);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // One character from the loaded file or the keyboard. Escape ends the program.
    uint8_t nextChar();
    // Reads one token into token and always leaves a value in tokenValue.
    void readToken();
    // The "Press any key" pause of the word listing; no pause while the display is off.
    void pressAnyKey();

    void startLoading(std::string_view name);
    void endLoading();
    void saveDefinitionsTo(std::string_view name);
    void openOutputFile(std::string_view name);
    void closeOutputFile();

    // The token as read: opening delimiter, content and the character that ended it.
    Text token;
    Value tokenValue;
    bool echo = true;
    bool display = true;
    bool loading = false;
    std::unique_ptr<InputFile> inputFile;
    bool outputOpen = false;
    std::unique_ptr<OutputFile> outputFile;

  private:
    void gather();
    void convert();
    void echoCharacter(uint8_t c);
    Value readVectorLiteral();
    void readElement();

    Context& context_;
    DataStack& stack_;
    Dictionary& dictionary_;
    Display& display_;
    int literalDepth_ = 0;
};

} // namespace velk
