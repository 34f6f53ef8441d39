// Vector: the one-line text, the numeric value, the element-wise operators and the source form.
#include <algorithm>
#include <string>
#include <vector>

#include "values/operators.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {

constexpr size_t ElementsEnd = 35; // elements are shown while the text stays within this
constexpr size_t DottedLength = 37;
const char* const LineEnd = "\r\n";

// A vector nested this deep inside the one whose text is made can never show in that text: by
// then its enclosing brackets fill the line, and only the length of its own text counts, which
// is too long to fit whatever it holds. Its text is not made, so deep nesting costs no depth.
constexpr int DeepestShownLevel = 16;
const char* const DeepText = "[.................................... ]";

Text textAtLevel(const VectorBody& body, int level) {
    if (level >= DeepestShownLevel) return DeepText;
    std::string t = "[";
    for (uint32_t i = 0; i < body.count; ++i) {
        const Value& element = body.at(i);
        Text shown = element.is(TypeCode::Vector) ? textAtLevel(element.body(), level + 1)
                                                  : displayText(element);
        if (t.size() + shown.size() > ElementsEnd) {
            t.resize(DottedLength, '.');
            break;
        }
        t += ' ';
        t += shown.view();
    }
    t += " ]";
    return t;
}

// The element at a position, as the list operations find it: a position below 1 is element 1,
// and one beyond the count first pads the vector in front with Undefined values, as any short
// list is padded, so the element found is the last one (or an Undefined). The vector is an
// operand that is let go right after the operation, so the padding is never seen, but it is
// charged to the heap while the copy is made, as on the palmtop. Positions in the list
// operations are 16-bit signed numbers, so the position is the low 16 bits of the truncated
// index, as PutAt's is: 65537 is element 1, and 40000, negative there, is element 1 too.
Value elementAt(Context& context, const Value& vector, const Value& position) {
    Charges& charges = context.charges();
    const VectorBody& body = vector.body();
    auto position16 = static_cast<int16_t>(realValue(position).truncateToInt32());
    int64_t wanted = std::max<int64_t>(position16, 1);
    if (wanted <= body.count) return body.at(static_cast<uint32_t>(wanted - 1)).clone(charges);
    context.ReportError("Vector is empty");
    auto copyOfLast = [&] {
        return body.count > 0 ? body.at(body.count - 1).clone(charges) : Value::undefined(charges);
    };
    int64_t missing = wanted - body.count;
    if (charges.sharesContents()) {
        // A roomy heap keeps only the total, which the padding exceeds at once or not at all.
        constexpr uint32_t PaddingBytes =
            Charges::rounded(PalmtopBytes::Undefined) + Charges::rounded(PalmtopBytes::VectorNode);
        if (missing * PaddingBytes > int64_t{LargestHeap}) throw StepAbandoned{OutOfMemory};
        Charge whole(charges, static_cast<uint32_t>(missing * PaddingBytes));
        return copyOfLast();
    }
    // Each padding Undefined and its node, given back once the copy is made, or when the heap
    // cannot take the next one.
    struct Padding {
        Charges& charges;
        std::vector<uint32_t> blocks;
        // The heap may have taken an Undefined and then no node for it.
        ~Padding() {
            for (size_t i = 0; i < blocks.size(); ++i)
                charges.release(blocks[i],
                                i % 2 == 0 ? PalmtopBytes::Undefined : PalmtopBytes::VectorNode);
        }
    } padding{charges, {}};
    for (int64_t i = 0; i < missing; ++i) {
        padding.blocks.push_back(charges.take(PalmtopBytes::Undefined));
        padding.blocks.push_back(charges.take(PalmtopBytes::VectorNode));
    }
    return copyOfLast();
}

// A copy of the vector with a copy of the value in front.
Value putInFront(Context& context, const Value& vector, const Value& front) {
    Charges& charges = context.charges();
    Value result = vector.clone(charges);
    openFront(result, 1);
    placeElement(result, 0, front.clone(charges));
    return result;
}

// A copy of the vector with copies of the other's elements pushed in front one after the
// other, so that they come first, in reverse order.
Value joinVectors(Context& context, const Value& vector, const Value& other) {
    Charges& charges = context.charges();
    Value result = vector.clone(charges);
    const VectorBody& theirs = other.body();
    uint32_t n = theirs.count;
    openFront(result, n);
    for (uint32_t i = 0; i < n; ++i)
        placeElement(result, n - 1 - i, theirs.at(i).clone(charges));
    return result;
}

// The copy of a vector whose elements an element-wise operation replaces, its elements its own;
// one more level of such operations, which nest no deeper than runs do.
Value copyToWorkOn(Charges& charges, const Value& vector, size_t levels) {
    if (levels >= static_cast<size_t>(ExecutionLimit)) throw StepAbandoned{NestingTooDeep};
    Value copy = vector.clone(charges);
    copy.mutableBody();
    return copy;
}

// An element-wise operation in progress: a copy of the vector whose elements are replaced one
// after the other by the results of the operation on them, the replaced element let go. An
// element that is itself worked element by element waits for its own copy to be done.
struct Elementwise {
    Value result;
    const Value* scalar;     // the right operand, when it is not a vector
    const VectorBody* other; // the right operand's elements, when it is
    uint32_t next;
    uint32_t end;
    uint32_t slot; // the element of the operation below that this one's result replaces
};

class ElementwiseBinary {
  public:
    ElementwiseBinary(Context& context, Op op) : context_(context), op_(op) {}

    // The vector side first: the other operand is its right operand whichever side it stood on.
    Value run(const Value& vector, const Value& right) {
        Value done;
        if (start(vector, right, 0, done)) return done;
        for (;;) {
            Elementwise& work = stack_.back();
            if (work.next == work.end) {
                Value result = std::move(work.result);
                uint32_t slot = work.slot;
                stack_.pop_back();
                if (stack_.empty()) return result;
                replaceElement(stack_.back().result, slot, std::move(result));
                continue;
            }
            uint32_t i = work.next++;
            const Value& left = work.result.body().at(i);
            const Value& r = work.scalar ? *work.scalar : work.other->at(i);
            Value element;
            bool finished;
            if (left.is(TypeCode::Vector))
                finished = start(left, r, i, element);
            else if (r.is(TypeCode::Vector) &&
                     (left.is(TypeCode::Number) || left.is(TypeCode::String)))
                finished = start(r, left, i, element);
            else
                finished = (element = binaryOfScalars(context_, op_, left, r), true);
            // Only an operation begun below adds to the list and moves the one in progress.
            if (finished) replaceElement(work.result, i, std::move(element));
        }
    }

  private:
    // The vector with the right operand: either done at once (true, into done) or begun as an
    // element-wise operation in progress.
    bool start(const Value& vector, const Value& right, uint32_t slot, Value& done) {
        Charges& charges = context_.charges();
        switch (right.type()) {
        case TypeCode::Object:
        case TypeCode::Undefined: done = Value::undefined(charges); return true;
        case TypeCode::Vector:
            if (op_ == Op::Join) {
                done = joinVectors(context_, vector, right);
                return true;
            }
            begin(vector, nullptr, &right.body(), slot);
            return false;
        default:
            if (op_ == Op::Index) {
                done = elementAt(context_, vector, right);
                return true;
            }
            if (op_ == Op::Join) {
                done = putInFront(context_, vector, right);
                return true;
            }
            begin(vector, &right, nullptr, slot);
            return false;
        }
    }

    void begin(const Value& vector, const Value* scalar, const VectorBody* other, uint32_t slot) {
        Value copy = copyToWorkOn(context_.charges(), vector, stack_.size());
        uint32_t end = copy.body().count;
        if (other) end = std::min(end, other->count);
        stack_.push_back(Elementwise{std::move(copy), scalar, other, 0, end, slot});
    }

    Context& context_;
    Op op_;
    std::vector<Elementwise> stack_;
};

Value vectorUnaryAtOnce(Context& context, Op op, const Value& vector, bool& done) {
    Charges& charges = context.charges();
    done = true;
    switch (op) {
    case Op::Value: return vector.clone(charges);
    case Op::AsText: return Value::string(charges, vectorText(vector.body()).view());
    case Op::Size: return Value::number(charges, Real(vector.count()));
    case Op::TypeName: return Value::string(charges, typeName(TypeCode::Vector));
    case Op::Rest: {
        Value rest = vector.clone(charges);
        if (rest.count() > 0) {
            dropFirstElement(rest);
        } else {
            // The empty list is padded for the drop, which reports it and lets the padding go.
            context.ReportError("Vector is empty");
            Charge padding(charges, PalmtopBytes::Undefined);
            Charge node(charges, PalmtopBytes::VectorNode);
        }
        return rest;
    }
    default: done = false; return Value();
    }
}

} // namespace

Text vectorText(const VectorBody& body) {
    return textAtLevel(body, 0);
}

Real vectorRealValue(const Value& vector) {
    // The first element's value, through nested vectors one after the other.
    const Value* first = &vector;
    while (first->is(TypeCode::Vector)) {
        if (first->count() == 0) return Real();
        first = &first->body().at(0);
    }
    return realValue(*first);
}

Value vectorBinary(Context& context, Op op, const Value& left, const Value& right) {
    ElementwiseBinary work(context, op);
    if (left.is(TypeCode::Vector)) return work.run(left, right);
    return work.run(right, left);
}

Value vectorUnary(Context& context, Op op, const Value& vector) {
    bool done;
    Value atOnce = vectorUnaryAtOnce(context, op, vector, done);
    if (done) return atOnce;
    struct Work {
        Value result;
        uint32_t next;
        uint32_t slot;
    };
    std::vector<Work> stack;
    auto begin = [&](const Value& v, uint32_t slot) {
        stack.push_back(Work{copyToWorkOn(context.charges(), v, stack.size()), 0, slot});
    };
    begin(vector, 0);
    for (;;) {
        Work& work = stack.back();
        if (work.next == work.result.body().count) {
            Value result = std::move(work.result);
            uint32_t slot = work.slot;
            stack.pop_back();
            if (stack.empty()) return result;
            replaceElement(stack.back().result, slot, std::move(result));
            continue;
        }
        uint32_t i = work.next++;
        const Value& element = work.result.body().at(i);
        Value replacement;
        if (element.is(TypeCode::Vector)) {
            replacement = vectorUnaryAtOnce(context, op, element, done);
            if (!done) {
                begin(element, i);
                continue;
            }
        } else {
            replacement = unary(context, op, element);
        }
        replaceElement(work.result, i, std::move(replacement));
    }
}

void writeVectorSource(OutputFile& file, const Value& vector) {
    vector.body().checkNesting();
    // Each level is indented by two more blanks, up to the 40 characters that an indent holds.
    auto indentOf = [](size_t level) { return std::string(std::min<size_t>(2 * level, 40), ' '); };
    struct Writing {
        const VectorBody* body;
        uint32_t next;
    };
    std::vector<Writing> stack;
    auto open = [&](const VectorBody& body) {
        std::string indent = indentOf(stack.size());
        file.write(LineEnd + indent + "[" + LineEnd + indent + "  ");
        stack.push_back({&body, 0});
    };
    open(vector.body());
    while (!stack.empty()) {
        Writing& writing = stack.back();
        if (writing.next == writing.body->count) {
            stack.pop_back();
            std::string indent = indentOf(stack.size());
            file.write(LineEnd + indent + "]" + LineEnd + indent);
            continue;
        }
        const Value& element = writing.body->at(writing.next++);
        if (element.is(TypeCode::Vector))
            open(element.body());
        else
            writeSource(file, element);
    }
}

} // namespace velk
