// The transcript: screen bytes as a teletype prints them, and what of the screen text goes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/transcript.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

struct Printed {
    std::vector<std::string> writes;
    std::string lines;
};

TEST(Transcript, LineEndsAndCharacters) {
    const std::vector<Printed> cases = {
        {{"ab\r\ncd"}, "ab\ncd"},
        {{"a\nb\rc"}, "a\nb\nc"},
        {{"a\r", "\nb"}, "a\nb"},                 // a CR LF split over two writes is one line end
        {{"a\r\r\n"}, "a\n\n"},                   // a lone CR, then CR LF
        {{"a\bb\a"}, "ab"},                       // backspace and bell leave nothing
        {{"\xC4\xE1\x01"}, "\u2500\u00DF\u263A"}, // CP437 glyphs, control codes too
    };
    for (const Printed& printed : cases) {
        Transcript transcript;
        std::string lines;
        for (const std::string& write : printed.writes)
            lines += transcript.take(write);
        EXPECT_EQ(lines, printed.lines) << printed.writes.front();
    }
}

// Print, the word listing and its prompt are the program's text; the refresh and the echo of
// the keys (the key read by the prompt among them) are not.
TEST(Transcript, HoldsWhatTheProgramWrote) {
    BinaryRun run = runVelk({"--bare", "--transcript"},
                            "{10} \"print\" -> {9} \"words\" -> \"hi\" print words x 7 print\r");
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.standardOutput, "hi     words     print        ->\nPress any key7");
}

// A backspace in a file is no typed key: the blank that erases the character on the screen is
// the program's text, and only the backspaces are left out.
TEST(Transcript, HoldsTheBlankOfABackspaceInAFile) {
    ScratchFile file("ab\bc\n");
    BinaryRun run = runVelk({"--bare", "--transcript", file.path()}, "");
    EXPECT_EQ(run.standardOutput, " ");
    BinaryRun typed = runVelk({"--bare", "--transcript"}, "ab\bc\r");
    EXPECT_EQ(typed.standardOutput, "");
}

} // namespace
} // namespace velk::testing
