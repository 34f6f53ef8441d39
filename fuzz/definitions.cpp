// Fuzz target: a dictionary built from the input is saved, loaded into a fresh interpreter and
// saved again, twice. Every definition here has a form that reads back, so the second load must
// rebuild the first dictionary exactly (each load reverses the order) and report nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_machine.hpp"
#include "values/number_text.hpp"

namespace {

using velk::fuzzing::runKeys;

class ScriptWriter {
  public:
    explicit ScriptWriter(FuzzedDataProvider& input) : input_(input) {}

    std::string script() {
        std::string keys = "{6} \"sv\" -> ";
        int count = input_.ConsumeIntegralInRange(0, 12);
        for (int i = 0; i < count && input_.remaining_bytes() > 0; ++i) {
            std::string value = this->value(3, false);
            std::string name = freshName();
            keys += value + " \"" + name + "\" -> ";
            names_.push_back(name);
        }
        return keys + "\"a.vlk\" sv\r";
    }

  private:
    // Names start with a letter, so none of them reads as a number, and end with their own
    // index, so they are distinct within the 9 characters that a name keeps.
    std::string freshName() {
        std::string name(1, static_cast<char>('a' + input_.ConsumeIntegralInRange(0, 25)));
        int length = input_.ConsumeIntegralInRange(0, 5);
        const std::string tail = "abcdefghijklmnopqrstuvwxyz0123456789.";
        for (int i = 0; i < length; ++i)
            name += tail[input_.ConsumeIntegralInRange<size_t>(0, tail.size() - 1)];
        return name + "_" + std::to_string(names_.size());
    }

    std::string value(int depth, bool inVector) {
        switch (input_.ConsumeIntegralInRange(0, inVector ? 6 : 5)) {
        case 0: return velk::formatNumber(velk::Real(input_.ConsumeIntegral<int32_t>()));
        case 1: {
            double raw = input_.ConsumeFloatingPoint<double>();
            return velk::formatNumber(velk::Real::fromExact(raw));
        }
        case 2: {
            // At most 38 characters and no double quote: a literal that reads back whole.
            std::string text;
            int length = input_.ConsumeIntegralInRange(0, 38);
            for (int i = 0; i < length; ++i) {
                char c = static_cast<char>(input_.ConsumeIntegralInRange(32, 126));
                text += c == '"' ? '\'' : c;
            }
            return "\"" + text + "\"";
        }
        case 3: return "{" + std::to_string(input_.ConsumeIntegralInRange(0, 52)) + "}";
        case 4:
            if (names_.empty()) return "0";
            return "'" + names_[input_.ConsumeIntegralInRange<size_t>(0, names_.size() - 1)] + "'";
        case 5: {
            if (depth == 0) return "[ ]";
            std::string vector = "[ ";
            int length = input_.ConsumeIntegralInRange(0, 4);
            for (int i = 0; i < length; ++i)
                vector += value(depth - 1, true) + " ";
            return vector + "]";
        }
        default:
            // A word inside a vector is kept as a word; a bare word would run when read back.
            if (names_.empty()) return "1";
            return names_[input_.ConsumeIntegralInRange<size_t>(0, names_.size() - 1)];
        }
    }

    FuzzedDataProvider& input_;
    std::vector<std::string> names_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velk::fuzzing::emptyScratchFolder();
    FuzzedDataProvider input(data, size);
    std::string script = ScriptWriter(input).script();
    // To see what a finding typed: VELK_FUZZ_SHOW=1 fuzz_definitions FINDING
    if (std::getenv("VELK_FUZZ_SHOW")) std::fprintf(stderr, "%s\n", script.c_str());
    velk::fuzzing::Outcome first = runKeys(script);
    // A dictionary too large for the palmtop's heap is not a dictionary to compare.
    if (first.messages != 0) return 0;
    // A load makes the words in the reverse order of their making, so a dictionary that only
    // just fitted the palmtop's heap may not fit while it is loaded back, with its largest
    // values made last: that is the palmtop's heap, not a fault of saving or loading. The
    // round trip is made on a heap with room for any dictionary that the first one can hold.
    constexpr uint32_t RoomyHeap = 1 << 16;
    velk::fuzzing::Outcome second = runKeys("\"b.vlk\" sv\r", {"a.vlk"}, RoomyHeap);
    velk::fuzzing::Outcome third = runKeys("\"c.vlk\" sv\r", {"b.vlk"}, RoomyHeap);
    if (second.messages != 0 || third.messages != 0) std::abort();
    if (velk::fuzzing::readScratchFile("a.vlk") != velk::fuzzing::readScratchFile("c.vlk"))
        std::abort();
    return 0;
}
