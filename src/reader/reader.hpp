// Reader: the interpreter's only source of program text, from the keyboard or a loaded file,
// with the output file beside it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/object.hpp"
#include "machine/machine.hpp"

namespace velk {

class Vector;

class Reader {
  public:
    // Starts loading the file that the first argument names, if there is one.
    explicit Reader(const std::vector<std::string>& arguments);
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
    std::unique_ptr<Vector> readVectorLiteral();
    void readElement();
};

} // namespace velk
