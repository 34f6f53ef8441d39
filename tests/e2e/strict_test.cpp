// --strict: a script ends at its first error, with exit code 1 and its output file complete.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// These definitions run as part of the script, so they must raise no error themselves: under
// --strict the first one would end the run before the part under test.
const std::string Script = "{30} \"open\" -> {10} \"print\" -> {31} \"close\" -> ";

TEST(Strict, EndsAtTheFirstErrorWithTheOutputFileComplete) {
    ScratchFile output;
    // The unknown foo stands between the two prints, so the file shows where the run ended: "1 "
    // means that neither 2 print nor close was reached, and that the text was written out without
    // close.
    std::string keys = Script + "\"" + output.path() + "\" open 1 print foo 2 print close\r";
    BinaryRun strict = runVelk({"--bare", "--strict", "--screen"}, keys);
    EXPECT_EQ(strict.exitCode, 1);
    // The message keeps the character that ended the word, here the space after foo.
    EXPECT_EQ(strict.standardError, "Error: Unknown foo \n") << "its line comes first";
    EXPECT_EQ(output.contents(), "1 ");
    EXPECT_NE(strict.standardOutput.find("Memory:"), std::string::npos)
        << "the final screen is still written";
}

TEST(Strict, WithoutItTheSameScriptRunsOn) {
    ScratchFile output;
    std::string keys = Script + "\"" + output.path() + "\" open 1 print foo 2 print close\r";
    BinaryRun lenient = runVelk({"--bare"}, keys);
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_EQ(lenient.standardError, "Error: Unknown foo \n");
    EXPECT_EQ(output.contents(), "1 2 ");
}

TEST(Strict, AFileThatCannotBeLoadedEndsTheScript) {
    // The keys hold no error, so the exit code 1 can come only from the file named on the command
    // line.
    BinaryRun run = runVelk({"--strict", "/nonexistent/file.vlk"}, "1 2\r");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "Error: No such file\n");
}

} // namespace
} // namespace velk::testing
