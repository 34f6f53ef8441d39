// Interpreter: StartUp, Step, RefreshDisplay and ShowMemory.
#include "core/interpreter.hpp"

#include <cassert>
#include <string>

#include "core/data_stack.hpp"
#include "core/errors.hpp"
#include "core/resources.hpp"
#include "dictionary/dictionary.hpp"
#include "machine/heap_model.hpp"
#include "machine/machine.hpp"
#include "primitives/primitive_table.hpp"
#include "reader/reader.hpp"

namespace velk {

namespace {
Interpreter* running = nullptr;
constexpr int DisplayWidth = 40;
constexpr int MemoryRow = 8;
constexpr int InputRow = 7;
} // namespace

Interpreter::Interpreter(Machine& machine, std::vector<std::string> arguments)
    : machine_(machine), arguments_(std::move(arguments)) {
    assert(running == nullptr);
    running = this;
    HeapCharge::use(&machine_.heap());
    NestingLevel::reset();
    LiteralLevel::reset();
}

Interpreter::~Interpreter() {
    // Made last, so given up first; the heap they were charged to is the machine's.
    reader_.reset();
    primitiveTable_.reset();
    dictionary_.reset();
    dataStack_.reset();
    HeapCharge::use(nullptr);
    running = nullptr;
}

Interpreter& Interpreter::current() {
    return *running;
}

void Interpreter::StartUp() {
    if (!machine_.PortfolioPresent()) {
        machine_.WritePlatformMessage("\aThis VELK version runs on the Atari Portfolio ONLY\n");
        throw ProgramExit{PlatformRefused};
    }
    dataStack_ = std::make_unique<DataStack>();
    dictionary_ = std::make_unique<Dictionary>();
    primitiveTable_ = std::make_unique<PrimitiveTable>();
    reader_ = std::make_unique<Reader>(arguments_);
}

void Interpreter::guardedStep() {
    Interruption::startStep();
    try {
        Step();
    } catch (const StepAbandoned& limit) {
        ReportError(limit.message);
    }
}

void Interpreter::finish() {
    if (reader_) reader_->closeOutputFile();
}

int Interpreter::run() {
    try {
        StartUp();
    } catch (const ProgramExit& exit) {
        finish();
        return exit.code;
    }
    return runSteps();
}

int Interpreter::runSteps() {
    try {
        for (;;)
            guardedStep();
    } catch (const ProgramExit& exit) {
        finish();
        return exit.code;
    }
}

void Step() {
    RefreshDisplay();
    Reader& input = reader();
    input.readToken();
    // The step owns the token's value; a nested step owns its own, so each is destroyed once.
    Value value = std::move(input.tokenValue);
    value->interpret();
}

void RefreshDisplay() {
    if (!reader().display) return;
    ScreenUpdate update(machine());
    dataStack().show(DisplayWidth);
    ShowMemory();
}

void ShowMemory() {
    Machine& screen = machine();
    const HeapModel& heap = screen.heap();
    screen.GotoXY(1, MemoryRow);
    std::string line = "Memory: " + std::to_string(heap.totalFree()) +
                       ", max: " + std::to_string(heap.largestFree()) + " ";
    screen.WriteScreenText(line);
    screen.GotoXY(1, InputRow);
}

} // namespace velk
