// Interpreter: the fused ifelse, the parts of an ifelse written in a run and the chosen one begun
// at once, in a file of its own so that its code leaves the inlining of the frames' loop as it is.
#include <cstdint>

#include "core/interpreter.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {

bool boundToPrimitive(const Value& word, uint8_t number) {
    if (!word.is(TypeCode::Word)) return false;
    const Value& bound = word.definition().boundValue();
    return bound.is(TypeCode::Primitive) && bound.primitiveNumber() == number;
}

constexpr uint8_t IfElsePrimitive = 7;
constexpr uint32_t NodeBytes = Charges::rounded(PalmtopBytes::VectorNode);

} // namespace

// The parts of an ifelse written in the run, as in "[ ] [ dup 1 - ] ifelse", or the else part
// alone after a then part on the stack, as the vocabulary's if does: on a roomy heap the part
// chosen begins to run at once, without the copies of the literals pushed and taken off again,
// when nothing could fail or be interrupted (room for the copies pushed and for those that
// ifelse keeps, two levels, two checks that only count, a frame, vectors within the nesting
// limit); otherwise the elements run one by one. The chosen part runs as its copy would, and the
// run keeps the charges of both parts' copies and of the condition until it ends, as ifelse
// keeps the values.
bool Interpreter::runPartsAndIfElse(Frame& run, const Value& part) {
    // Asked first, as a heap modelled block by block never takes this way. The rest is out of
    // line: most vectors written in a run are followed by something other than ifelse, and are
    // told apart here without the rest's setting up.
    if (!charges().sharesContents()) return false;
    const VectorBody& body = run.running.body();
    const Value& second = body.at(run.next);
    bool twoWritten = second.is(TypeCode::Vector);
    if (twoWritten && run.next + 1 >= run.end) return false;
    if (!boundToPrimitive(twoWritten ? body.at(run.next + 1) : second, IfElsePrimitive))
        return false;
    return twoWritten ? runChosenPart<true>(run, part) : runChosenPart<false>(run, part);
}

// The same once ifelse is known to follow the part, or the two parts. Made for each of the two
// forms, so that neither asks at every step which of them it is.
template <bool TwoWritten> bool Interpreter::runChosenPart(Frame& run, const Value& part) {
    Charges& heap = charges();
    const Value& second = run.running.body().at(run.next);
    DataStack& data = stack();
    constexpr int FromStack = TwoWritten ? 1 : 2;
    if (!data.holds(FromStack) || depth_ + 2 > ExecutionLimit ||
        !ownContext_.nextChecksOnlyCount(2) || frameBytes() >= MostFrames * sizeof(Frame))
        return false;
    Value& condition = data.held(FromStack);
    Value* thenOnStack = TwoWritten ? nullptr : &data.held(1);
    const Value& thenPart = TwoWritten ? part : *thenOnStack;
    const Value& elsePart = TwoWritten ? second : part;
    if (!condition.charged() || (!TwoWritten && !thenOnStack->charged()) ||
        !thenPart.is(TypeCode::Vector) || !thenPart.body().nestsWithinLimit() ||
        !elsePart.body().nestsWithinLimit() ||
        (condition.is(TypeCode::Vector) && !condition.body().nestsWithinLimit()))
        return false;
    uint32_t thenBytes = Value::bytesOf(thenPart, true);
    uint32_t elseBytes = Value::bytesOf(elsePart, true);
    uint32_t conditionBytes = Value::bytesOf(condition, true);
    // The copies written in the run are pushed with their nodes; then ifelse makes sure of the
    // room for its own copies of the three.
    uint32_t pushed = (TwoWritten ? thenBytes + NodeBytes : 0) + elseBytes + NodeBytes;
    if (!heap.hasRoom(pushed + elseBytes + thenBytes + conditionBytes)) return false;

    run.next += TwoWritten ? 2 : 1;
    // In the last place of the run the part takes over its frame; otherwise the frame is had
    // first, before anything is charged.
    Frame* begun = frameToTakeOver();
    if (begun == nullptr) {
        // The frames are moved to more room out of line, as for a word's run.
        if (frames_.size() == frames_.capacity()) [[unlikely]]
            addFrameInMoreRoom(Frame::Kind::Run, 0, Value());
        else
            frames_.emplace_back(Frame::Kind::Run, 0, Value(), uint8_t{0});
        begun = &frames_.back();
    }
    // The level and check of the word, then those of the run it begins.
    ownContext_.checkInterruption();
    ownContext_.checkInterruption();
    depth_ += 2;
    // The copies of the parts written in the run are charged at once, from the room made sure
    // of, as a roomy heap keeps only the total; those on the stack hand their charges over. The
    // run holds the chosen part's elements, as its copy would share them, and keeps every
    // charge until it ends.
    uint32_t copied = elseBytes + (TwoWritten ? thenBytes : 0);
    heap.takeFromRoom(copied);
    uint32_t kept =
        copied + condition.handOverCharge() + (TwoWritten ? 0 : thenOnStack->handOverCharge());
    Value chosen = (isTrue(condition) ? thenPart : elsePart).heldForRun();
    begun->heldBytes += kept;
    runIn(*begun, chosen, 2);
    data.dropHeld(FromStack);
    return true;
}

} // namespace velk
