// Interpreter: start-up, the main loop, the screen refresh and the four long-lived objects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk {

class Machine;
class DataStack;
class Dictionary;
class PrimitiveTable;
class Reader;

// One run of the interpreter on a machine. The four long-lived objects are made by StartUp in
// their fixed order and live as long as the interpreter; they cost the heap nothing.
class Interpreter {
  public:
    // arguments: the command-line parameters after the options; the first names the file to
    // load at start-up.
    Interpreter(Machine& machine, std::vector<std::string> arguments);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // StartUp, then Step for ever, until the program ends; returns its exit code.
    int run();
    // Steps until the program ends; returns its exit code.
    int runSteps();

    // The exit code of a machine without the Portfolio BIOS extension.
    static constexpr int PlatformRefused = 237;

    // The platform check, then the data stack, the dictionary, the primitive table and the
    // reader. Ends the program (ProgramExit PlatformRefused) when the check fails.
    void StartUp();
    // One step, with the host's limits caught: a step abandoned for a limit reports it and the
    // interpreter goes on with the next token.
    void guardedStep();
    // Completes what must survive the end of the program (the output file).
    void finish();

    Machine& machine() { return machine_; }
    DataStack& dataStack() { return *dataStack_; }
    Dictionary& dictionary() { return *dictionary_; }
    PrimitiveTable& primitiveTable() { return *primitiveTable_; }
    Reader& reader() { return *reader_; }
    const std::vector<std::string>& arguments() const { return arguments_; }

    static Interpreter& current();

  private:
    Machine& machine_;
    std::vector<std::string> arguments_;
    std::unique_ptr<DataStack> dataStack_;
    std::unique_ptr<Dictionary> dictionary_;
    std::unique_ptr<PrimitiveTable> primitiveTable_;
    std::unique_ptr<Reader> reader_;
};

// The long-lived objects of the running interpreter.
inline Machine& machine() {
    return Interpreter::current().machine();
}
inline DataStack& dataStack() {
    return Interpreter::current().dataStack();
}
inline Dictionary& dictionary() {
    return Interpreter::current().dictionary();
}
inline PrimitiveTable& primitiveTable() {
    return Interpreter::current().primitiveTable();
}
inline Reader& reader() {
    return Interpreter::current().reader();
}

// One read-interpret step; the primitive NextToken runs one inside another.
void Step();
// The stack display and the memory line, when the reader's display flag is on.
void RefreshDisplay();
void ShowMemory();

} // namespace velk
