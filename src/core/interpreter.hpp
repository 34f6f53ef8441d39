// Interpreter: start-up, the main loop, the execution of values on a frame stack of its own, and
// the screen refresh.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/data_stack.hpp"
#include "core/definition.hpp"
#include "core/value.hpp"
#include "dictionary/dictionary.hpp"
#include "machine/machine.hpp"
#include "primitives/runtime.hpp"
#include "reader/reader.hpp"

namespace velk {

// The content of a value that the stack display shows, as bytes. Keys of unequal contents
// mostly differ in their first eight bytes already, which are compared first.
class RowKey {
  public:
    static constexpr size_t Capacity = 72;
    // Room for count more bytes, to be written there; none when they do not fit.
    char* take(size_t count) {
        if (count > Capacity - size_) return nullptr;
        char* at = bytes_ + size_;
        size_ += count;
        return at;
    }
    friend bool operator==(const RowKey& a, const RowKey& b) {
        if (a.size_ != b.size_ || std::memcmp(a.bytes_, b.bytes_, Lead) != 0) return false;
        return a.size_ <= Lead ||
               std::memcmp(a.bytes_ + Lead, b.bytes_ + Lead, a.size_ - Lead) == 0;
    }

  private:
    static constexpr size_t Lead = 8;
    size_t size_ = 0;
    // The lead bytes count whether written or not.
    char bytes_[Capacity] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The rows of the stack display lately drawn, by the key of what each shows, each replaced in
// turn: most values stay on the stack, and so on the screen, for several tokens.
template <typename Key> class RecentRows {
  public:
    // The row kept for key, or null.
    const Text* find(const Key& key) const {
        for (size_t i = 0; i < filled_; ++i)
            if (entries_[i].key == key) return &entries_[i].row;
        return nullptr;
    }
    // Keeps row for key in place of the one kept longest.
    const Text& keep(const Key& key, Text row) {
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        if (filled_ < entries_.size()) ++filled_;
        entry.key = key;
        entry.row = std::move(row);
        return entry.row;
    }

  private:
    struct Entry {
        Key key{};
        Text row;
    };
    std::array<Entry, 8> entries_{};
    size_t filled_ = 0;
    size_t next_ = 0;
};

// One run of the interpreter on a machine. The four long-lived objects are made by StartUp in
// their fixed order and live as long as the interpreter; they cost the heap nothing.
//
// Executions nest on the interpreter's own frame stack, not on the host's: a frame is a vector
// being run element by element, a loop, or values held until what they started has ended. The
// host's stack stays the same however deep a program nests.
class Interpreter final : public Runtime, private Display {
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
    // One step of the main loop, with the host's limits caught: a step abandoned for a limit
    // reports it and the interpreter goes on with the next token.
    void guardedStep();
    // Completes what must survive the end of the program (the output file).
    void finish();

    DataStack& dataStack() { return stack(); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    // A budget of checks after which every step is interrupted; 0 for none.
    void setStepBudget(unsigned long checks) { ownContext_.setStepBudget(checks); }

    // The stack display and the memory line, when the reader's display flag is on.
    void RefreshDisplay() override;
    void ShowMemory();

    void executeHolding(Value&& run, Value&& keep1, Value&& keep2) override;
    void executeCopy(Value&& run) override;
    void repeatUntilTrue(Value&& body) override;
    // One read-interpret step: the main loop's, or one inside it for the primitive NextToken.
    void Step() override;

  private:
    struct Frame {
        // RepeatRun: a loop whose body, a vector, runs in the loop's own frame, round by round.
        enum class Kind : uint8_t { Run, Repeat, RepeatRun, Hold };
        Frame(Kind k, int l, Value&& v, uint8_t keeps)
            : kind(k), kept(keeps), levels(l), running(std::move(v)) {}
        // A run of vector from its first element, which holds the elements as heldForRun does.
        Frame(int l, const Value& vector)
            : kind(Kind::Run), kept(0), levels(l), end(static_cast<uint32_t>(vector.count())),
              running(vector.heldForRun()) {}
        Kind kind;
        // How many values wait on the list of kept values until this frame ends.
        uint8_t kept;
        // The levels of execution that end with this frame.
        int levels;
        // Run and RepeatRun: the element to interpret next, and the count when the run (or the
        // round) began. Hold and Repeat: Waiting or Interpreting while the value, or the loop's
        // first round, waits to be executed or interpreted when the frames come to it.
        uint32_t next = 0;
        uint32_t end = 0;
        // On a roomy heap, the charges of the values that wait until the frame ends.
        uint32_t heldBytes = 0;
        // Run: the vector; Repeat and RepeatRun: the loop's body; Hold: the value whose
        // execution it waits for.
        Value running;
    };

    // What a value does when it is met as a token or as an element of a running vector.
    void interpret(const Value& value);
    void execute(const Value& value);
    // The same for what a frame holds to be executed: a loop's body, a copy being executed.
    [[gnu::always_inline]] void executeBody(const Value& body);
    // A frame's value, or its loop's first round, that waits to be executed.
    void executeWaiting(Frame& frame);
    [[gnu::always_inline]] void executeDefinition(Definition& definition);
    [[gnu::noinline]] void executeBound(Definition& definition);
    [[gnu::noinline]] void runBoundVector(Definition& definition);
    [[gnu::noinline]] void pushBoundValue(Definition& definition);
    [[gnu::noinline]] void executeChain(Definition& definition);
    // levels: those of the definitions that the primitive is bound to.
    [[gnu::always_inline]] void runPrimitive(uint8_t number, int levels);
    // Of a primitive that may begin a run, which its levels last as long as.
    [[gnu::always_inline]] void runBeginning(uint8_t number, int levels);
    [[gnu::always_inline]] void runHandler(uint8_t number);
    [[gnu::always_inline]] bool runInPlace(uint8_t number);
    // Of a primitive that is not run in place, which may begin a run.
    [[gnu::always_inline]] void runMayBegin(uint8_t number);
    // levels: those that end with the run, besides the vector's own. The steps that every run
    // and every definition takes are inline where they are taken.
    [[gnu::always_inline]] void beginRun(Value&& vector, int levels);
    // The same for a run of a vector that stays where it is, as a word's does: the frame holds
    // the elements itself, made in place rather than held first and moved into it.
    [[gnu::always_inline]] void beginRunOf(const Value& vector, int levels);
    [[gnu::noinline]] void addRunInMoreRoom(int levels, const Value& vector);
    [[gnu::always_inline]] void beginRun(Value&& vector, int levels, Value&& keep1, Value&& keep2);
    // Keeps those of keep1 and keep2 that are charged until the frame ends, or on a roomy heap
    // their charges.
    [[gnu::always_inline]] void pushFrame(Frame::Kind kind, int levels, Value&& running);
    [[gnu::noinline]] void addFrameInMoreRoom(Frame::Kind kind, int levels, Value&& running);
    [[gnu::always_inline]] void pushFrame(Frame::Kind kind, int levels, Value&& running,
                                          Value&& keep1, Value&& keep2);
    [[gnu::always_inline]] void endFrame();
    [[gnu::always_inline]] void beginRound(Frame& loop);
    [[gnu::always_inline]] bool endRound(Frame& loop);
    [[gnu::always_inline]] bool loopEnds();
    [[gnu::always_inline]] void enterLevel();
    [[gnu::always_inline]] void passLevel();
    [[gnu::always_inline]] bool runReferenceAndWord(const Value& reference, const Value& word);
    [[gnu::always_inline]] bool runNumberAndOperator(const Value& number, const Value& word);
    [[gnu::noinline]] bool runPartsAndIfElse(Frame& run, const Value& part);
    template <bool TwoWritten> [[gnu::noinline]] bool runChosenPart(Frame& run, const Value& part);
    [[gnu::always_inline]] Frame* frameToTakeOver();
    [[gnu::always_inline]] void runIn(Frame& frame, Value& vector, int levels);
    // The bytes that the frames take, which tell how many there are against a count times a
    // frame's size without a division by that size: the frames are counted at every run.
    size_t frameBytes() const {
        return static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(frames_.end())) -
                                   reinterpret_cast<const char*>(frames_.data()));
    }
    [[gnu::always_inline]] bool takeUpNewRun(const Frame*& last);
    // Every frame of a run holds at least one level; frames that only hold values for a
    // primitive come between them. Beyond this many, something nests without levels, which must
    // not grow the host's memory without bound either.
    static constexpr size_t MostFrames = 4 * ExecutionLimit;
    // A Hold or Repeat frame's mark (in next) that its value waits to be executed, or a step's
    // Hold frame's that its token waits to be interpreted.
    static constexpr uint32_t Waiting = 1;
    static constexpr uint32_t Interpreting = 2;
    // Runs the frames above base until they have all ended.
    void runFrames(size_t base);
    void abandonFrames();
    void drawStack();
    // The row of the stack display that shows a value.
    const Text& stackRow(const Value& value);
    const Text& numberRow(Real number);
    const Text& keptRow(const Value& value);

    // The objects that the runtime's references lead to, owned here.
    Context ownContext_;
    std::vector<std::string> arguments_;
    std::unique_ptr<DataStack> ownStack_;
    std::unique_ptr<Dictionary> ownDictionary_;
    std::unique_ptr<Reader> ownReader_;
    std::vector<Frame> frames_;
    // The values that frames keep until they end, besides the one they run: the other parts
    // and the condition of an IfElse.
    std::vector<Value> kept_;
    // The levels of execution in progress; those of definitions whose primitive runs, not yet
    // given to the first frame that the primitive begins.
    int depth_ = 0;
    int pendingLevels_ = 0;
    // The rows of the stack display lately drawn for Numbers, by their bits, and for the values
    // other than Strings, by their content; a Vector of more content than a key holds is not
    // kept.
    RecentRows<uint64_t> shownNumbers_;
    RecentRows<RowKey> shownRows_;
    // The row of a value that is not kept.
    Text uncachedRow_;
    // The memory line as last drawn, and the figures it shows: "Memory: ", two numbers of up to
    // 10 digits, ", max: " and a blank.
    std::array<char, 36> memoryLine_{};
    size_t memoryLineSize_ = 0;
    uint32_t shownTotalFree_ = 0;
    uint32_t shownLargestFree_ = 0;
};

// Begun by the last element of the run on top, on a roomy heap, a run takes over that run's
// frame with its levels and the charges it keeps, as the run would end just as the new one
// ends. The vector that the run held goes then, its charge (that of a copy) staying with the
// frame until the frame ends: on a roomy heap that changes no figure.
inline Interpreter::Frame* Interpreter::frameToTakeOver() {
    if (!charges().sharesContents() || frames_.empty()) return nullptr;
    Frame& run = frames_.back();
    if (run.kind != Frame::Kind::Run || run.next != run.end) return nullptr;
    run.heldBytes += run.running.handOverCharge();
    return &run;
}

// The frame runs vector from its first element, with `levels` more that end with it; what the
// frame held, nothing charged, goes with `vector`.
inline void Interpreter::runIn(Frame& frame, Value& vector, int levels) {
    Value::exchange(frame.running, vector);
    frame.levels += levels;
    frame.next = 0;
    frame.end = static_cast<uint32_t>(frame.running.count());
}

} // namespace velk
