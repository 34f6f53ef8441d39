// Interpreter: StartUp, Step, the frames of execution, RefreshDisplay and ShowMemory.
#include "core/interpreter.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "primitives/frequent_handlers.hpp"
#include "primitives/primitive_list.hpp"
#include "values/number_text.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {
constexpr int DisplayWidth = 40;
constexpr int StackRows = 5;
constexpr int RuleRow = 6;
constexpr int InputRow = 7;
constexpr int MemoryRow = 8;
constexpr char RuleCharacter = '\xC4'; // the box-drawing line of code page 437
// A row of the screen all of one character.
constexpr std::array<char, DisplayWidth> rowOf(char character) {
    std::array<char, DisplayWidth> row{};
    row.fill(character);
    return row;
}
constexpr std::array<char, DisplayWidth> BlankCharacters = rowOf(' ');
constexpr std::array<char, DisplayWidth> RuleCharacters = rowOf(RuleCharacter);
constexpr std::string_view Blanks(BlankCharacters.data(), BlankCharacters.size());
constexpr std::string_view RuleLine(RuleCharacters.data(), RuleCharacters.size());

// Writes the digits of a number at `at`; returns the end of them.
char* putNumber(char* at, uint32_t number) {
    return std::to_chars(at, at + 10, number).ptr;
}
} // namespace

Interpreter::Interpreter(Machine& machine, std::vector<std::string> arguments)
    : ownContext_(machine), arguments_(std::move(arguments)) {
    context_ = &ownContext_;
}

Interpreter::~Interpreter() {
    // Made last, so given up first; the heap they were charged to is the machine's.
    abandonFrames();
    ownReader_.reset();
    ownDictionary_.reset();
    ownStack_.reset();
}

void Interpreter::StartUp() {
    Machine& host = machine();
    if (!host.PortfolioPresent()) {
        host.WritePlatformMessage("\aThis VELK version runs on the Atari Portfolio ONLY\n");
        throw ProgramExit{PlatformRefused};
    }
    ownStack_ = std::make_unique<DataStack>(ownContext_);
    stack_ = ownStack_.get();
    ownDictionary_ = std::make_unique<Dictionary>(charges());
    dictionary_ = ownDictionary_.get();
    // The primitive table is a constant list: there is nothing to make.
    ownReader_ = std::make_unique<Reader>(ownContext_, *stack_, *dictionary_,
                                          static_cast<Display&>(*this), arguments_);
    reader_ = ownReader_.get();
}

void Interpreter::guardedStep() {
    ownContext_.startStep();
    try {
        size_t base = frames_.size();
        Step();
        runFrames(base);
    } catch (const StepAbandoned& limit) {
        abandonFrames();
        ownContext_.ReportError(limit.message);
    } catch (const std::bad_alloc&) {
        // Host memory that cannot be had is a full heap, whichever object needed it.
        abandonFrames();
        ownContext_.ReportError(OutOfMemory);
    }
}

void Interpreter::finish() {
    if (ownReader_) ownReader_->closeOutputFile();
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
        abandonFrames();
        finish();
        return exit.code;
    }
}

void Interpreter::Step() {
    RefreshDisplay();
    Reader& input = reader();
    input.readToken();
    // The step owns the token's value, until the value's interpretation has ended; a nested
    // step owns its own, so each is destroyed once.
    pushFrame(Frame::Kind::Hold, 0, std::move(input.tokenValue));
    frames_.back().next = Interpreting;
}

inline void Interpreter::interpret(const Value& value) {
    if (value.is(TypeCode::Word))
        executeDefinition(value.definition());
    else
        stack().pushCopy(value);
}

void Interpreter::execute(const Value& value) {
    switch (value.type()) {
    case TypeCode::Vector: beginRunOf(value, 0); return;
    case TypeCode::Primitive: runHandler(value.primitiveNumber()); return;
    case TypeCode::Word:
    case TypeCode::WordRef: executeDefinition(value.definition()); return;
    default: stack().pushCopy(value);
    }
}

inline void Interpreter::enterLevel() {
    if (depth_ >= ExecutionLimit) throw StepAbandoned{NestingTooDeep};
    ++depth_;
    ownContext_.checkInterruption();
}

// The same for a level that a primitive run in place would leave as soon as it was entered: the
// primitive reads no level and begins nothing, so the depth is only made sure of.
inline void Interpreter::passLevel() {
    if (depth_ >= ExecutionLimit) throw StepAbandoned{NestingTooDeep};
    ownContext_.checkInterruption();
}

// A definition executes its bound value in place, no copy made. A word bound to another word
// runs that word's definition in turn, each one more level, until a value that is not a word.
// Most words are bound to a primitive, which the loop's own step dispatches without setting up
// for the others.
inline void Interpreter::executeDefinition(Definition& definition) {
    const Value& bound = definition.boundValue();
    if (!bound.is(TypeCode::Primitive)) {
        executeBound(definition);
        return;
    }
    passLevel();
    uint8_t number = bound.primitiveNumber();
    if (runInPlace(number)) return;
    ++depth_;
    runBeginning(number, 1);
}

inline void Interpreter::runPrimitive(uint8_t number, int levels) {
    // The levels last while the primitive runs, and while whatever it begins runs; a primitive
    // that begins nothing ends them as it ends.
    if (runInPlace(number)) {
        depth_ -= levels;
        return;
    }
    runBeginning(number, levels);
}

inline void Interpreter::runBeginning(uint8_t number, int levels) {
    pendingLevels_ += levels;
    runMayBegin(number);
    depth_ -= pendingLevels_;
    pendingLevels_ = 0;
}

inline void Interpreter::runHandler(uint8_t number) {
    if (!runInPlace(number)) runMayBegin(number);
}

// The primitives that programs run most, and the operators, are run in place by the handlers
// that the table holds for their numbers; the others through the table.
inline void Interpreter::runMayBegin(uint8_t number) {
    Runtime& runtime = *this;
    switch (number) {
    case 7: IfElse(runtime, number); return;
    case 27: Execute(runtime, number); return;
    default: dispatch(runtime, number);
    }
}

// The stack's primitives and the operators, which begin no run: false for any other.
inline bool Interpreter::runInPlace(uint8_t number) {
    Runtime& runtime = *this;
    switch (number) {
    case 3: Drop(runtime, number); return true;
    case 4: Swap(runtime, number); return true;
    case 11: Dup(runtime, number); return true;
    default:
        if (number >= FirstBinaryOp && number < FirstUnaryOp) {
            BinaryOperator(runtime, number);
            return true;
        }
        if (number >= FirstUnaryOp) {
            UnaryOperator(runtime, number);
            return true;
        }
        return false;
    }
}

// A reference followed by a word bound to -> or to value, the way programs keep and read their
// variables, runs as one step on a roomy heap: the reference is not pushed to be dropped again
// at once. Only when nothing of the two could fail or be interrupted: when the heap has room
// for the reference, its node and the copy, the level can be entered, the check only counts,
// and the store or read would go the plain way; otherwise the two run one by one. The stack,
// the heap's total, the levels and the checks are left as the two would leave them.
inline bool Interpreter::runReferenceAndWord(const Value& reference, const Value& word) {
    if (!word.is(TypeCode::Word)) return false;
    const Value& bound = word.definition().boundValue();
    if (!bound.is(TypeCode::Primitive)) return false;
    uint8_t number = bound.primitiveNumber();
    bool storing = number == StorePrimitive;
    if (!storing && number != static_cast<uint8_t>(Op::Value)) return false;
    Charges& heap = charges();
    if (!heap.sharesContents() || depth_ >= ExecutionLimit || !ownContext_.nextChecksOnlyCount(1))
        return false;
    constexpr uint32_t Pushed =
        Charges::rounded(PalmtopBytes::Word) + Charges::rounded(PalmtopBytes::VectorNode);
    Definition& target = reference.definition();
    DataStack& data = stack();
    if (storing) {
        if (!target.listed() || !data.holds(1)) return false;
        Value& value = data.held(1);
        if (!value.charged() || !heap.hasRoom(Pushed + Value::bytesOf(value, true))) return false;
        if (value.is(TypeCode::Vector) && !value.body().nestsWithinLimit()) return false;
        ownContext_.checkInterruption();
        // The old value goes with the place the new one leaves: on a roomy heap the total is
        // the same whichever goes first.
        target.exchangeValue(value);
        data.dropHeld(1);
        return true;
    }
    const Value& source = target.boundValue();
    if (!heap.hasRoom(Pushed + Value::bytesOf(source, true))) return false;
    if (source.is(TypeCode::Vector) && !source.body().nestsWithinLimit()) return false;
    ownContext_.checkInterruption();
    // The read's copy of the value takes the place of the reference: on a roomy heap that has
    // room for both, that is a copy of the value pushed.
    data.pushCopy(source);
    return true;
}

// A Number followed by a word bound to an arithmetic operator or a comparison, as in "1 +" or
// "2 <", is one step on a roomy heap when the Number on top is its left operand: the literal is
// not pushed to be dropped again at once. Only when nothing could fail or be interrupted (room
// for the literal, its node and the result; the level; a check that only counts; no division by
// zero); otherwise the two run one by one. The result is the operator's own, and the stack, the
// heap's total, the levels and the checks are left as the two would leave them.
inline bool Interpreter::runNumberAndOperator(const Value& number, const Value& word) {
    if (!word.is(TypeCode::Word)) return false;
    const Value& bound = word.definition().boundValue();
    if (!bound.is(TypeCode::Primitive)) return false;
    uint8_t code = bound.primitiveNumber();
    if (code < FirstBinaryOp || code > static_cast<uint8_t>(Op::LessOrEqual)) return false;
    Charges& heap = charges();
    DataStack& data = stack();
    if (!heap.sharesContents() || !data.holds(1) || depth_ >= ExecutionLimit ||
        !ownContext_.nextChecksOnlyCount(1))
        return false;
    Value& left = data.held(1);
    if (!left.is(TypeCode::Number) || !left.charged()) return false;
    auto op = static_cast<Op>(code);
    constexpr uint32_t Pushed =
        Charges::rounded(PalmtopBytes::Number) + Charges::rounded(PalmtopBytes::VectorNode);
    if (op <= Op::Quotient) {
        Real result;
        if (!heap.hasRoom(Pushed + Charges::rounded(PalmtopBytes::Number)) ||
            !arithmeticOf(op, left.real(), number.real(), result))
            return false;
        ownContext_.checkInterruption();
        left.replaceReal(result);
        return true;
    }
    if (!heap.hasRoom(Pushed + Charges::rounded(PalmtopBytes::String))) return false;
    ownContext_.checkInterruption();
    putTruth(heap, left, comparisonOf(op, left.real(), number.real()));
    return true;
}

// A word bound to a vector, as most that are not bound to a primitive are, is told apart first,
// so that its run begins without setting up for the words bound to other words; then a word
// bound to a value that is pushed, as a variable read by its name is.
void Interpreter::executeBound(Definition& definition) {
    const Value& bound = definition.boundValue();
    if (bound.is(TypeCode::Vector))
        runBoundVector(definition);
    else if (bound.is(TypeCode::Word) || bound.is(TypeCode::WordRef) ||
             bound.is(TypeCode::Primitive))
        executeChain(definition);
    else
        pushBoundValue(definition);
}

// The word's level, then its vector's run.
void Interpreter::runBoundVector(Definition& definition) {
    enterLevel();
    beginRunOf(definition.boundValue(), 1);
}

// The word's level, which ends with the push of its value's copy.
void Interpreter::pushBoundValue(Definition& definition) {
    enterLevel();
    stack().pushCopy(definition.boundValue());
    --depth_;
}

// Any other word: the words it is bound to in turn, each one more level, until a value that is
// not a word.
void Interpreter::executeChain(Definition& definition) {
    Definition* running = &definition;
    int levels = 0;
    for (;;) {
        enterLevel();
        ++levels;
        const Value& bound = running->boundValue();
        switch (bound.type()) {
        case TypeCode::Word:
        case TypeCode::WordRef: running = &bound.definition(); continue;
        case TypeCode::Vector:
            // The run holds the vector itself, so that it goes on if the word is given
            // another value meanwhile.
            beginRunOf(bound, levels);
            return;
        case TypeCode::Primitive: runPrimitive(bound.primitiveNumber(), levels); return;
        default:
            stack().pushCopy(bound);
            depth_ -= levels;
            return;
        }
    }
}

inline void Interpreter::beginRun(Value&& vector, int levels) {
    enterLevel();
    if (Frame* run = frameToTakeOver()) {
        runIn(*run, vector, levels + 1 + pendingLevels_);
        pendingLevels_ = 0;
        return;
    }
    auto end = static_cast<uint32_t>(vector.count());
    pushFrame(Frame::Kind::Run, levels + 1, std::move(vector));
    frames_.back().end = end;
}

inline void Interpreter::beginRunOf(const Value& vector, int levels) {
    enterLevel();
    if (Frame* run = frameToTakeOver()) {
        Value held = vector.heldForRun();
        runIn(*run, held, levels + 1 + pendingLevels_);
        pendingLevels_ = 0;
        return;
    }
    if (frameBytes() >= MostFrames * sizeof(Frame)) throw StepAbandoned{NestingTooDeep};
    // The frames are moved to more room out of line: inline, the way that moves them would
    // have every word's run save and restore the registers that it needs.
    if (frames_.size() == frames_.capacity()) [[unlikely]]
        addRunInMoreRoom(levels + 1 + pendingLevels_, vector);
    else
        frames_.emplace_back(levels + 1 + pendingLevels_, vector);
    pendingLevels_ = 0;
}

void Interpreter::addRunInMoreRoom(int levels, const Value& vector) {
    frames_.emplace_back(levels, vector);
}

inline void Interpreter::beginRun(Value&& vector, int levels, Value&& keep1, Value&& keep2) {
    enterLevel();
    auto end = static_cast<uint32_t>(vector.count());
    pushFrame(Frame::Kind::Run, levels + 1, std::move(vector), std::move(keep1), std::move(keep2));
    frames_.back().end = end;
}

// The frames are moved to more room out of line, as for a word's run.
inline void Interpreter::pushFrame(Frame::Kind kind, int levels, Value&& running) {
    if (frameBytes() >= MostFrames * sizeof(Frame)) throw StepAbandoned{NestingTooDeep};
    if (frames_.size() == frames_.capacity()) [[unlikely]]
        addFrameInMoreRoom(kind, levels + pendingLevels_, std::move(running));
    else
        frames_.emplace_back(kind, levels + pendingLevels_, std::move(running), uint8_t{0});
    pendingLevels_ = 0;
}

void Interpreter::addFrameInMoreRoom(Frame::Kind kind, int levels, Value&& running) {
    frames_.emplace_back(kind, levels, std::move(running), uint8_t{0});
}

inline void Interpreter::pushFrame(Frame::Kind kind, int levels, Value&& running, Value&& keep1,
                                   Value&& keep2) {
    if (frameBytes() >= MostFrames * sizeof(Frame)) throw StepAbandoned{NestingTooDeep};
    if (charges().sharesContents()) {
        // A roomy heap keeps only the total, so the frame keeps the values' charges alone.
        frames_.emplace_back(kind, levels + pendingLevels_, std::move(running), uint8_t{0});
        frames_.back().heldBytes = keep1.handOverCharge() + keep2.handOverCharge();
        pendingLevels_ = 0;
        return;
    }
    uint8_t keeps = 0;
    for (Value* keep : {&keep1, &keep2}) {
        if (keep->charged()) {
            kept_.push_back(std::move(*keep));
            ++keeps;
        }
    }
    frames_.emplace_back(kind, levels + pendingLevels_, std::move(running), keeps);
    pendingLevels_ = 0;
}

inline void Interpreter::endFrame() {
    Frame& frame = frames_.back();
    depth_ -= frame.levels;
    for (uint8_t i = 0; i < frame.kept; ++i)
        kept_.pop_back();
    if (frame.heldBytes != 0) charges().releaseRounded(0, frame.heldBytes);
    frames_.pop_back();
}

void Interpreter::abandonFrames() {
    for (const Frame& frame : frames_)
        if (frame.heldBytes != 0) charges().releaseRounded(0, frame.heldBytes);
    frames_.clear();
    kept_.clear();
    depth_ = 0;
    pendingLevels_ = 0;
}

void Interpreter::executeHolding(Value&& run, Value&& keep1, Value&& keep2) {
    if (run.is(TypeCode::Vector)) {
        beginRun(std::move(run), 0, std::move(keep1), std::move(keep2));
        return;
    }
    pushFrame(Frame::Kind::Hold, 0, std::move(run), std::move(keep1), std::move(keep2));
    frames_.back().next = Waiting;
}

// A loop's body or a copy being executed is mostly a reference, whose definition runs here
// without the dispatch of execute by type.
inline void Interpreter::executeBody(const Value& body) {
    if (body.is(TypeCode::WordRef)) {
        executeDefinition(body.definition());
        return;
    }
    execute(body);
}

// A copy that runs with nothing kept beside it begins its run as a word's vector does, taking
// over the run on top when it is the run's last element.
void Interpreter::executeCopy(Value&& run) {
    if (run.is(TypeCode::Vector)) {
        beginRun(std::move(run), 0);
        return;
    }
    // On a roomy heap a reference to a word bound to a vector needs no frame to hold it: the
    // word's run keeps its charge, and the level of execute, as the frame that held it would
    // end just as the run ends.
    if (run.is(TypeCode::WordRef) && charges().sharesContents()) {
        const Value& bound = run.definition().boundValue();
        if (bound.is(TypeCode::Vector)) {
            runBoundVector(run.definition());
            frames_.back().heldBytes += run.handOverCharge();
            return;
        }
    }
    pushFrame(Frame::Kind::Hold, 0, std::move(run));
    frames_.back().next = Waiting;
}

// Each round drops what is on top (the body itself the first time, then the last round's false
// result) and executes the body; the frame looks at the top once the round has ended.
void Interpreter::repeatUntilTrue(Value&& body) {
    pushFrame(Frame::Kind::Repeat, 0, std::move(body));
    stack().drop();
    ownContext_.checkInterruption();
    Frame& loop = frames_.back();
    if (!loop.running.is(TypeCode::Vector)) {
        loop.next = Waiting;
        return;
    }
    // A vector's rounds run in the loop's own frame, each one level, as a run of its own would.
    loop.kind = Frame::Kind::RepeatRun;
    beginRound(loop);
}

inline void Interpreter::beginRound(Frame& loop) {
    enterLevel();
    loop.next = 0;
    loop.end = static_cast<uint32_t>(loop.running.count());
}

// The end of a round of a loop whose body runs in its frame: the test, then the next round.
inline bool Interpreter::endRound(Frame& loop) {
    --depth_;
    if (loopEnds()) return false;
    beginRound(loop);
    return true;
}

// The test after a round: the top goes, and ends the loop when it was true; another round is
// a place where the loop may be interrupted.
inline bool Interpreter::loopEnds() {
    DataStack& data = stack();
    bool done = isTrue(data.top());
    data.dropHeld(1);
    if (!done) ownContext_.checkInterruption();
    return done;
}

// Whether the frame last added is a run, which then goes on where last ends.
inline bool Interpreter::takeUpNewRun(const Frame*& last) {
    if (frames_.back().kind != Frame::Kind::Run) return false;
    last = std::to_address(frames_.end());
    return true;
}

void Interpreter::runFrames(size_t base) {
    const size_t baseBytes = base * sizeof(Frame);
    while (frameBytes() > baseBytes) {
        Frame& frame = frames_.back();
        switch (frame.kind) {
        case Frame::Kind::Run:
        case Frame::Kind::RepeatRun: {
            // The run goes on element by element for as long as its frame is the last one:
            // frames are only added while an element is interpreted, none ends. A frame added
            // moves the end of the frames, also when they move to new memory (which the old
            // memory, still held while they move, cannot overlap). When the frame added is a
            // run, as a word bound to a vector begins, that run goes on here at once.
            const Frame* last = std::to_address(frames_.end());
            do {
                // The frame holds the vector, so the element stays while it is interpreted; the
                // frame itself may move as frames are added.
                Frame& run = frames_.back();
                if (run.next == run.end) {
                    if (run.kind == Frame::Kind::RepeatRun && endRound(run)) continue;
                    endFrame();
                    break;
                }
                const VectorBody& body = run.running.body();
                const Value& element = body.at(run.next++);
                if (element.is(TypeCode::Word)) {
                    executeDefinition(element.definition());
                } else if (element.is(TypeCode::Number) && run.next < run.end) {
                    if (runNumberAndOperator(element, body.at(run.next)))
                        ++run.next;
                    else
                        stack().pushCopy(element);
                } else if (element.is(TypeCode::Vector) && run.next < run.end) {
                    if (!runPartsAndIfElse(run, element)) stack().pushCopy(element);
                } else if (element.is(TypeCode::WordRef) && run.next < run.end) [[unlikely]] {
                    if (runReferenceAndWord(element, body.at(run.next)))
                        ++run.next;
                    else
                        stack().pushCopy(element);
                } else {
                    stack().pushCopy(element);
                }
            } while (std::to_address(frames_.end()) == last || takeUpNewRun(last));
            break;
        }
        case Frame::Kind::Repeat:
            if (frame.next == Waiting)
                executeWaiting(frame);
            else if (loopEnds())
                endFrame();
            else
                executeBody(frame.running);
            break;
        case Frame::Kind::Hold:
            if (frame.next != 0)
                executeWaiting(frame);
            else
                endFrame();
            break;
        }
    }
}

// A value that is no vector is executed when the frames come to its frame, not by the primitive
// that asked for it: executing it may run that primitive again (a pile of execute, ifelse or
// until primitives executes one after another), and each would otherwise be a call within the
// last, as deep as the frames may go. A step's token is interpreted there too, as nexttoken's
// steps may nest as deep as the levels.
void Interpreter::executeWaiting(Frame& frame) {
    bool token = frame.next == Interpreting;
    frame.next = 0;
    if (token)
        interpret(frame.running);
    else
        executeBody(frame.running);
}

void Interpreter::RefreshDisplay() {
    if (!reader().display) return;
    ScreenUpdate update(machine());
    drawStack();
    ShowMemory();
}

// The top five values on rows 5 up to 1, right-justified in 39 columns (a longer text is
// written whole), and the rule line on row 6.
void Interpreter::drawStack() {
    Machine& screen = machine();
    screen.TextMode();
    const std::vector<Element>& elements = stack().elements();
    int shown = std::min(static_cast<int>(elements.size()), StackRows);
    for (int i = 0; i < shown; ++i) {
        screen.GotoXY(1, StackRows - i);
        const Value& value = elements[elements.size() - 1 - static_cast<size_t>(i)].value;
        screen.WriteScreenText(stackRow(value).view(), Machine::Writer::Refresh);
    }
    screen.GotoXY(1, RuleRow);
    screen.WriteScreenText(RuleLine, Machine::Writer::Refresh);
}

namespace {

// A display text holds at most 40 characters, so the row fits a Text too.
Text rowOfText(const Text& text) {
    Text line;
    if (static_cast<int>(text.size()) < DisplayWidth - 1)
        line.assign(Blanks.substr(0, static_cast<size_t>(DisplayWidth - 1) - text.size()));
    line.append(text.view());
    return line;
}

// The whole content of a value as its display text may show it, each part after its type, so
// that no two contents are written alike: a Number's bits, the text of a String and the name of
// a Word, a Vector's count and elements. A Word's name stands for it because its text is its
// name, whatever it is bound to. False when the content does not fit.
bool addContent(RowKey& key, const Value& value) {
    auto type = static_cast<char>(value.type());
    auto putText = [&key, type](std::string_view text) {
        char* at = key.take(2 + text.size());
        if (at == nullptr) return false;
        at[0] = type;
        at[1] = static_cast<char>(text.size());
        std::memcpy(at + 2, text.data(), text.size());
        return true;
    };
    switch (value.type()) {
    case TypeCode::Number: {
        double number = value.real().toDouble();
        char* at = key.take(1 + sizeof number);
        if (at == nullptr) return false;
        at[0] = type;
        std::memcpy(at + 1, &number, sizeof number);
        return true;
    }
    case TypeCode::String: return putText(value.text());
    case TypeCode::Word:
    case TypeCode::WordRef: return putText(value.definition().name().view());
    case TypeCode::Primitive: {
        char* at = key.take(2);
        if (at == nullptr) return false;
        at[0] = type;
        at[1] = static_cast<char>(value.primitiveNumber());
        return true;
    }
    case TypeCode::Vector: {
        const VectorBody& body = value.body();
        char* at = body.count <= RowKey::Capacity ? key.take(2) : nullptr;
        if (at == nullptr) return false;
        at[0] = type;
        at[1] = static_cast<char>(body.count);
        for (uint32_t i = 0; i < body.count; ++i)
            if (!addContent(key, body.at(i))) return false;
        return true;
    }
    case TypeCode::Object:
    case TypeCode::Undefined: {
        char* at = key.take(1);
        if (at == nullptr) return false;
        at[0] = type;
        return true;
    }
    }
    return false;
}

} // namespace

const Text& Interpreter::stackRow(const Value& value) {
    switch (value.type()) {
    case TypeCode::Number: return numberRow(value.real());
    case TypeCode::String:
        // Made afresh: a String's row costs less to make than to find among the kept ones.
        uncachedRow_ = rowOfText(displayText(value));
        return uncachedRow_;
    default: return keptRow(value);
    }
}

// A Number's row is the same whenever its bits are, and the row of any other value whenever its
// content is, so the rows lately drawn are kept: most values stay on the stack, and so on the
// screen, for several tokens, and making their texts costs more than finding them again.
const Text& Interpreter::numberRow(Real number) {
    auto bits = __builtin_bit_cast(uint64_t, number.toDouble());
    if (const Text* row = shownNumbers_.find(bits)) return *row;
    return shownNumbers_.keep(bits, rowOfText(formatNumber(number)));
}

const Text& Interpreter::keptRow(const Value& value) {
    RowKey key;
    if (!addContent(key, value)) {
        uncachedRow_ = rowOfText(displayText(value));
        return uncachedRow_;
    }
    if (const Text* row = shownRows_.find(key)) return *row;
    return shownRows_.keep(key, rowOfText(displayText(value)));
}

void Interpreter::ShowMemory() {
    Machine& screen = machine();
    const HeapModel& heap = screen.heap();
    screen.GotoXY(1, MemoryRow);
    uint32_t total = heap.totalFree();
    uint32_t largest = heap.largestFree();
    // The line changes only when the heap does, which most tokens leave as it was.
    if (memoryLineSize_ == 0 || total != shownTotalFree_ || largest != shownLargestFree_) {
        shownTotalFree_ = total;
        shownLargestFree_ = largest;
        constexpr std::string_view Label = "Memory: ";
        constexpr std::string_view Between = ", max: ";
        char* at = memoryLine_.data();
        at = std::copy(Label.begin(), Label.end(), at);
        at = putNumber(at, total);
        at = std::copy(Between.begin(), Between.end(), at);
        at = putNumber(at, largest);
        *at++ = ' ';
        memoryLineSize_ = static_cast<size_t>(at - memoryLine_.data());
    }
    screen.WriteScreenText(std::string_view(memoryLine_.data(), memoryLineSize_),
                           Machine::Writer::Refresh);
    screen.GotoXY(1, InputRow);
}

} // namespace velk
