// The host's limits through the binary, as a script meets them: executions nest 10000 levels
// and values as deep, whatever the build's own stack (the WebAssembly build's is small).
#include <gtest/gtest.h>

#include <string>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

const std::string Heap = "67108864";
const std::string Words = "{21} \"display\" -> 0 display {25} \"depth\" -> {10} \"print\" -> "
                          "{30} \"output\" -> {31} \"close\" -> {28} \"tv\" -> {11} \"dup\" -> "
                          "{36} \"=\" -> {27} \"exec\" -> ";
// What the script leaves, written to standard output.
const std::string ShowDepth = "\r\"\" output depth print close\r";

// A vector nested `depth` levels deep, made by moving the stack into a vector again and again.
std::string nestedVector(int depth) {
    std::string script = "1 ";
    for (int i = 0; i < depth; ++i)
        script += "tv ";
    return script;
}

std::string repeated(const std::string& text, int times) {
    std::string script;
    for (int i = 0; i < times; ++i)
        script += text;
    return script;
}

struct Deep {
    const char* name;
    std::string script;
    std::string depth; // of the data stack at the end: the last of standard output
    std::string errors;
};

void PrintTo(const Deep& deep, std::ostream* out) {
    *out << deep.name;
}

class Limits : public ::testing::TestWithParam<Deep> {};

TEST_P(Limits, HoldAtTenThousandLevels) {
    const Deep& deep = GetParam();
    BinaryRun run = runVelk({"--bare", "--heap", Heap}, Words + deep.script + ShowDepth);
    EXPECT_EQ(run.exitCode, 0);
    std::string shown = deep.depth + " ";
    ASSERT_GE(run.standardOutput.size(), shown.size());
    EXPECT_EQ(run.standardOutput.substr(run.standardOutput.size() - shown.size()), shown);
    EXPECT_EQ(run.standardError, deep.errors);
}

// Each round of r is two levels, its definition and its vector, and pushes one value: the
// 10000th level still runs, the 10001st does not, and what the rounds pushed stays.
INSTANTIATE_TEST_SUITE_P(
    Binary, Limits,
    ::testing::Values(
        Deep{"RunsNest", "0 \"r\" -> [ 1 r ] 'r' -> r", "5000", "Error: Nesting too deep\n"},
        Deep{"ThroughExecute", "0 \"r\" -> [ 1 r ] 'r' -> 'r' exec", "4999",
             "Error: Nesting too deep\n"},
        Deep{"DataAtTheLimitIsCopied", nestedVector(10000) + "dup", "2", ""},
        // A comparison takes a heap that grows as the square of the depth.
        Deep{"DeepDataIsCompared", nestedVector(1000) + "dup dup =", "2", ""},
        Deep{"DataBeyondTheLimitIsNotCopied", nestedVector(10001) + "dup", "1",
             "Error: Nesting too deep\n"},
        Deep{"DeepDataIsPrinted", "\"\" output " + nestedVector(10000) + "print close", "0", ""},
        // Each nexttoken is a level while the step it makes runs.
        Deep{"ThroughNextToken", "{5} \"nt\" -> " + repeated("nt ", 10000) + "7", "1", ""},
        Deep{"NextTokenBeyondTheLimit", "{5} \"nt\" -> " + repeated("nt ", 10001) + "7", "1",
             "Error: Nesting too deep\n"},
        // Primitives that execute what the stack holds, piled up so that each one executed
        // executes the next: no level is entered, and the frames go as deep as the values.
        Deep{"APileOfExecute", "1 " + repeated("{27} ", 30000) + "exec", "1", ""},
        Deep{"APileOfIfElse",
             "{7} \"ifelse\" -> 1 5 0 " + repeated("1 {7} 0 ", 13000) + "ifelse", "1", ""},
        Deep{"APileOfUntil",
             "{8} \"until\" -> " + repeated("1 ", 20000) + "[ 1 ] " + repeated("{8} ", 20000) +
                 "until",
             "0", ""}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace velk::testing
