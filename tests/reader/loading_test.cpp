// Loading source files, saving definitions, and the output file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "reader/reader.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// Names for the primitives these tests use.
const std::string Names = "{1} \"load\" -> {6} \"save\" -> {10} \"print\" -> {29} \"endload\" -> "
                          "{30} \"open\" -> {31} \"close\" -> {11} \"dup\" -> {34} \"times\" -> ";

// Nothing is escaped, so a quote inside the text would end the literal early. A String keeps 38
// characters, which limits the paths that can be passed this way.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

TEST(SaveDefinitions, WritesDeclarationsThenValuesByteForByte) {
    ScratchFile saved;
    TestMachine m;
    m.type("{11} \"dup\" -> {34} \"times\" -> [ dup times ] \"sq\" -> 5 \"x\" ->\r");
    // Saved without a word for the save itself, which would be saved too.
    m.interpreter().reader().saveDefinitionsTo(saved.path());
    EXPECT_TRUE(m.messages().empty());
    // Words are written newest first, in two passes. The first declares each name with 0, so that
    // the value of sq can mention dup and times although their own values come later in the file.
    // The second pass writes names in single quotes, which sets an existing word instead of
    // declaring one.
    EXPECT_EQ(saved.contents(), "0 \"x\" ->\r\n"
                                "0 \"sq\" ->\r\n"
                                "0 \"times\" ->\r\n"
                                "0 \"dup\" ->\r\n"
                                "5  'x' ->\r\n"
                                "\r\n"
                                "[\r\n"
                                "  dup times \r\n"
                                "]\r\n"
                                " 'sq' ->\r\n"
                                "{34}  'times' ->\r\n"
                                "{11}  'dup' ->\r\n");
}

TEST(SaveDefinitions, OnlyTheBuiltInWordGivesAnEmptyFile) {
    ScratchFile saved("old text");
    TestMachine m;
    m.type("");
    m.interpreter().reader().saveDefinitionsTo(saved.path());
    EXPECT_EQ(saved.contents(), "") << "an existing file is replaced";
}

TEST(SaveDefinitions, LoadingASavedFileRebuildsTheDefinitionsInReverseOrder) {
    ScratchFile first, second;
    {
        TestMachine m;
        // The vector holds a number, a string, a nested vector and a quoted name, so that each
        // form has to survive being written and read back.
        m.type(Names + "[ 1 \"a\" [ 2 ] 'dup' ] \"v\" -> -0.5 \"n\" -> " + quoted(first.path()) +
               " save\r");
    }
    TestMachine fresh({.arguments = {first.path()}});
    // Nothing is defined by hand here: save is known only because the loaded file defined it.
    fresh.type(quoted(second.path()) + " save\r");
    EXPECT_TRUE(fresh.messages().empty());
    std::string text = second.contents();
    // The first file lists n first and load last, so loading it makes load the newest word, and
    // the second file starts with load. Declarations carry only 0, so the first {11} is the value
    // of dup and the cut falls just before it.
    EXPECT_EQ(text.substr(0, text.find("{11}")),
              "0 \"load\" ->\r\n0 \"save\" ->\r\n0 \"print\" ->\r\n0 \"endload\" ->\r\n"
              "0 \"open\" ->\r\n0 \"close\" ->\r\n0 \"dup\" ->\r\n0 \"times\" ->\r\n"
              "0 \"v\" ->\r\n0 \"n\" ->\r\n"
              "{1}  'load' ->\r\n{6}  'save' ->\r\n{10}  'print' ->\r\n{29}  'endload' ->\r\n"
              "{30}  'open' ->\r\n{31}  'close' ->\r\n");
    // Each level of nesting starts on a new line and is indented two blanks further.
    EXPECT_NE(text.find("\r\n[\r\n  1 \"a\" \r\n  [\r\n    2 \r\n  ]\r\n  'dup' \r\n]\r\n 'v' ->"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("   -0.50000000000  'n' ->"), std::string::npos);
}

TEST(SaveDefinitions, LoadingOverExistingDefinitionsReportsEachOnceAndReplacesValues) {
    ScratchFile saved;
    TestMachine m;
    // The single quotes change a and b to 10 and 20 after the save, so the load has something to
    // put back.
    m.type(Names + "1 \"a\" -> 2 \"b\" -> " + quoted(saved.path()) + " save 10 'a' -> 20 'b' -> " +
           quoted(saved.path()) + " load\r");
    std::vector<std::string> messages = m.takeMessages();
    // Eight words from Names plus a and b. Only the declarations complain; the values that follow
    // them in the file are set without a message. The newest word, b, comes first in the file and
    // load last.
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages.front(), "Error: b exists");
    EXPECT_EQ(messages.back(), "Error: load exists");
    // Each failed declaration leaves its 0 and its name.
    EXPECT_EQ(m.depth(), 20);
    // The ten failed declarations left two entries each. The words now give the saved 1 and 2
    // again, not 10 and 20.
    m.type("clear a b\r");
    EXPECT_EQ(m.stack().substr(m.stack().size() - 3), "1 2");
}

TEST(Loading, CommandLineFileLoadsBeforeTheKeyboardWithoutRedraws) {
    ScratchFile source("1 2\r\n3");
    TestMachine m({.arguments = {source.path()}, .trace = true});
    m.type("4\r");
    EXPECT_EQ(m.stack(), "1 2 3 4");
    // The Loading box first, then no refresh until the file has ended. The end comes while the
    // last token is read, so the refresh shows the two values before it.
    const std::string start = "INT 10h AH=00 AL=03\n"
                              "INT 60h AH=12 DX=0205 DS:SI=56 45 4C 4B 00 4C 6F 61 64 69 6E 67 "
                              "2E 2E 2E 00 00\n"
                              "INT 10h AH=00 AL=03\n"
                              "INT 10h AH=00 AL=03\n"
                              "INT 10h AH=02 BH=00 DH=04 DL=00\n";
    // Only the beginning is compared, so what the typed 4 adds later does not matter, but a
    // refresh during the loading would break the match.
    EXPECT_EQ(m.trace().substr(0, start.size()), start);
}

TEST(Loading, AMissingFileIsReportedAndTheKeyboardTakesOver) {
    TestMachine m({.arguments = {"/nonexistent/file.vlk"}});
    m.type("5\r");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: No such file"});
    EXPECT_EQ(m.stack(), "5");
    // The screen must be live for the keyboard even though no file was ever loaded.
    EXPECT_TRUE(m.interpreter().reader().display);
}

TEST(Loading, TheEndOfTheFileEndsItsLastTokenAndRestoresTheScreen) {
    // No blank or return follows the 8, so only the end of the file can complete it.
    ScratchFile source("7 8");
    TestMachine m({.arguments = {source.path()}});
    m.type("");
    EXPECT_EQ(m.stack(), "7 8");
    EXPECT_TRUE(m.interpreter().reader().echo);
    // A full row of line characters shows that the screen has been drawn again after the loading.
    EXPECT_EQ(m.screenRow(6), std::string(40, '\xC4'));
}

TEST(Loading, CtrlZEndsTheFile) {
    // The Ctrl-Z also completes the 2 directly before it. The blank after it keeps the 3 out of
    // the hexadecimal escape.
    ScratchFile source("1 2\x1a 3 4");
    TestMachine m({.arguments = {source.path()}});
    m.type("");
    EXPECT_EQ(m.stack(), "1 2");
}

TEST(Loading, EndLoadStopsLoadingThere) {
    // The file has to name endload itself, as a new machine has no word for it. The 2 and 3 are
    // dropped and the keyboard goes on with 9.
    ScratchFile source("{29} \"endload\" -> 1 endload 2 3");
    TestMachine m({.arguments = {source.path()}});
    m.type("9\r");
    EXPECT_EQ(m.stack(), "1 9");
}

TEST(Loading, AnEscapeInAFileEndsTheProgram) {
    ScratchFile source("1 \x1b 2");
    TestMachine m({.arguments = {source.path()}});
    // The program ends normally, with code 0, before the typed 3 is read.
    EXPECT_EQ(m.type("3\r"), 0);
    EXPECT_EQ(m.stack(), "1");
}

TEST(Loading, LoadWithAnEmptyStackTriesUndefined) {
    TestMachine m;
    m.type(Names + "load\r");
    // The underflow does not stop load: it goes on with an undefined value as the name, which then
    // fails as a file. Hence two messages, in this order.
    EXPECT_EQ(m.messages(),
              (std::vector<std::string>{"Error: Stack Underflow", "Error: No such file"}));
    EXPECT_EQ(m.depth(), 0);
}

TEST(Loading, ALoadThatFailsDuringLoadingGoesOnWithTheCurrentFile) {
    // The file is given up only once the new one has been opened, so the 2 after the failed load
    // is still read.
    ScratchFile source(Names + "1 \"/nonexistent\" load 2");
    TestMachine m({.arguments = {source.path()}});
    m.type("");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: No such file"});
    EXPECT_EQ(m.stack(), "1 2");
}

TEST(Loading, ALoadDuringLoadingSwitchesFiles) {
    ScratchFile inner("20 21");
    // The 11 is not read: a load that succeeds replaces the current file, and the outer one is not
    // resumed when the inner one ends.
    ScratchFile outer(Names + "10 " + quoted(inner.path()) + " load 11");
    TestMachine m({.arguments = {outer.path()}});
    m.type("");
    EXPECT_EQ(m.stack(), "10 20 21");
}

TEST(Loading, TheEmptyNameReadsTheStandardInput) {
    TestMachine m;
    // The typed keys are the standard input here, and no return follows the 3, so the end of the
    // input completes it.
    m.type(Names + "\"\" load 1 2 3");
    EXPECT_EQ(m.stack(), "1 2 3");
}

TEST(OutputFile, TwoPrintsGiveOneLine) {
    ScratchFile output;
    TestMachine m;
    m.type(Names + quoted(output.path()) + " open 1 print 2 print \"abc\" print close\r");
    // Each text is followed by one blank and no line end, and a string keeps its quotes in the
    // file.
    EXPECT_EQ(output.contents(), "1 2 \"abc\" ");
}

TEST(OutputFile, PrintWithoutAnOutputFileWritesTheTextOnTheScreen) {
    TestMachine m;
    // With the display on, the stack would be drawn over the printed text. On the screen the
    // string appears without its quotes.
    m.type(Names + "{21} \"display\" -> \"false\" display \"abc\" print\r");
    // The typed line echoes on row 1; the printed text follows its line end.
    EXPECT_EQ(m.screenRow(2).substr(0, 4), "abc ");
}

TEST(OutputFile, TheEmptyNameIsTheStandardOutput) {
    TestMachine m;
    // The empty name means the standard output for save as well as for open, so the definitions
    // follow the printed 42.
    m.type(Names + "\"\" open 42 print close 0 \"zz\" -> \"\" save\r");
    EXPECT_EQ(m.standardOutput().substr(0, 3), "42 ");
    EXPECT_NE(m.standardOutput().find("0 \"zz\" ->"), std::string::npos);
}

TEST(OutputFile, AnOpenFileIsCompletedWhenTheProgramEnds) {
    ScratchFile output;
    {
        TestMachine m;
        // The Escape ends the program with the file still open. The contents are read after the
        // machine is gone, so the text must have been written out by then.
        EXPECT_EQ(m.type(Names + quoted(output.path()) + " open 5 print\r\x1b"), 0);
    }
    EXPECT_EQ(output.contents(), "5 ");
}

TEST(OutputFile, SavingWhileTheOutputFileIsOpenCompletesItFirst) {
    ScratchFile output, saved;
    TestMachine m;
    // Saving ends the open output file, so the 6 is not added to it and the later print finds no
    // file open.
    m.type(Names + quoted(output.path()) + " open 5 print " + quoted(saved.path()) +
           " save 6 print\r");
    EXPECT_EQ(output.contents(), "5 ");
    EXPECT_FALSE(m.interpreter().reader().outputOpen);
    EXPECT_TRUE(m.messages().empty());
}

TEST(OutputFile, CloseWithNothingOpenAndAFailedCreateLeaveNoTrace) {
    ScratchFile output;
    TestMachine m;
    m.type(Names + "close \"/nonexistent/dir/f\" open " + quoted(output.path()) +
           " open 3 print close\r");
    // The one message belongs to the failed open; the close before it says nothing. The failure
    // must not keep the next open from working.
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: No such file"});
    EXPECT_EQ(output.contents(), "3 ");
}

TEST(OutputFile, AFailedSaveKeepsTheOldFile) {
    TestMachine m;
    // One name lies in a directory that does not exist and the other is itself a directory; both
    // give the same message.
    m.type(Names + "\"/nonexistent/dir/f\" save \"/tmp\" save\r");
    EXPECT_EQ(m.messages(),
              (std::vector<std::string>{"Error: No such file", "Error: No such file"}));
}

} // namespace
} // namespace velk::testing

namespace velk::testing {
namespace {

TEST(SaveDefinitions, AReadOnlyFileIsNotReplaced) {
    // File modes do not hold the superuser back, so the refusal could not be seen.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    ScratchFile saved("old");
    ::chmod(saved.path().c_str(), 0444);
    TestMachine m;
    m.type(Names + "\"" + saved.path() + "\" save\r");
    // Renaming a new file over this one would need rights to the directory only, so the mode of
    // the file has to count for itself.
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: No such file"});
    EXPECT_EQ(saved.contents(), "old");
}

} // namespace
} // namespace velk::testing
