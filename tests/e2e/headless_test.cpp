// The velk binary run headless, as scripts run it: exit codes, error lines, the final screen,
// the trace and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

const std::string PlatformRefusal = "\aThis VELK version runs on the Atari Portfolio ONLY\n";

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

const std::string Rule = repeated("\u2500", 40);

// A stack row of the --screen dump: right-justified in 39 columns, trailing blanks removed.
std::string stackRow(const std::string& text) {
    return std::string(39 - text.size(), ' ') + text;
}

// The --screen dump of a screen that shows only the rule line and the memory line.
std::string emptyScreen(const std::string& memoryLine) {
    return "\n\n\n\n\n" + Rule + "\n\n" + memoryLine + "\n";
}

std::vector<std::string> rowsOf(const std::string& dump) {
    std::vector<std::string> rows;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

struct Invocation {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string standardOutput;
    std::string standardError;
};

void PrintTo(const Invocation& run, std::ostream* out) {
    *out << run.name;
}

class Exact : public ::testing::TestWithParam<Invocation> {};

TEST_P(Exact, OutputsAndExitCode) {
    const Invocation& expected = GetParam();
    BinaryRun run = runVelk(expected.arguments, expected.input);
    EXPECT_EQ(run.exitCode, expected.exitCode);
    EXPECT_EQ(run.standardOutput, expected.standardOutput);
    EXPECT_EQ(run.standardError, expected.standardError);
}

const std::vector<Invocation> Invocations = {
    {"PlainPcRefuses", {"--machine", "pc"}, "", 237, PlatformRefusal, ""},
    {"PlainPcWritesNoScreen", {"--machine", "pc", "--screen"}, "foo\r", 237, PlatformRefusal, ""},
    {"FirstScreen", {"--bare", "--screen"}, "\x1b", 0, emptyScreen("Memory: 6944, max: 6944"), ""},
    {"SmallestHeap",
     {"--bare", "--screen", "--heap", "2000"},
     "\x1b",
     0,
     emptyScreen("Memory: 1936, max: 1936"),
     ""},
    {"EndOfInputEndsTheProgram", {}, "1 2\r", 0, "", ""},
    {"UnknownWithEnter", {}, "foo\r", 0, "", "Error: Unknown foo^M\n"},
    {"UnknownWithLineFeed", {}, "foo\n", 0, "", "Error: Unknown foo^J\n"},
    {"IncorrectPrimitive", {}, "{53}\r", 0, "", "Error: Incorrect primitive: {53}\n"},
    {"NoInput", {}, "\b", 0, "", "Error: No input\n"},
    {"ControlBytesInCaretNotation", {}, "a\tb\x7f\r", 0, "", "Error: Unknown a^Ib^?^M\n"},
    {"HighBytesAsGlyphs", {}, "\x82\xC4\xE1 ", 0, "", "Error: Unknown \u00E9\u2500\u00DF \n"},
    {"OneLinePerBox", {}, "x y\r", 0, "", "Error: Unknown x \nError: Unknown y^M\n"},
    {"StrictStopsAtTheFirstBox", {"--strict"}, "x y\r", 1, "", "Error: Unknown x \n"},
    {"MissingFile", {"/nonexistent/velk-file"}, "", 0, "", "Error: No such file\n"},
};

INSTANTIATE_TEST_SUITE_P(Headless, Exact, ::testing::ValuesIn(Invocations),
                         [](const auto& c) { return std::string(c.param.name); });

struct ScreenRow {
    const char* name;
    std::string input;
    int row;
    std::string text;
};

void PrintTo(const ScreenRow& row, std::ostream* out) {
    *out << row.name;
}

class FinalScreen : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(FinalScreen, ShowsTheRow) {
    const ScreenRow& expected = GetParam();
    BinaryRun run = runVelk({"--screen"}, expected.input);
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> rows = rowsOf(run.standardOutput);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[static_cast<size_t>(expected.row - 1)], expected.text);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, FinalScreen,
    ::testing::Values(ScreenRow{"Sum", "{32} \"plus\" -> 3 4 plus\r\x1b", 5, stackRow("7")},
                      ScreenRow{"SumRuleLine", "{32} \"plus\" -> 3 4 plus\r\x1b", 6, Rule},
                      ScreenRow{"SecondValueAbove", "1 2\r", 4, stackRow("1")},
                      ScreenRow{"Unknown", "foo\r", 5, stackRow("<undefined>")},
                      ScreenRow{"StringInQuotes", "\"a b\"\r", 5, stackRow("\"a b\"")},
                      ScreenRow{"FifthFromTopOnRowOne", "1 2 3 4 5 6 7\r", 1, stackRow("3")},
                      ScreenRow{"FortyCharactersFillTheRow", "\"" + std::string(38, 's') + "\"\r",
                                5, "\"" + std::string(38, 's') + "\""}),
    [](const auto& c) { return std::string(c.param.name); });

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, IsOneLineOnStandardError) {
    BinaryRun run = runVelk(GetParam(), "foo\r");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardOutput, "");
    ASSERT_FALSE(run.standardError.empty());
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
    EXPECT_EQ(run.standardError.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Headless, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"--bogus"},
                                           std::vector<std::string>{"--heap", "10"},
                                           std::vector<std::string>{"--heap", "abc"},
                                           std::vector<std::string>{"--heap", "1999"},
                                           std::vector<std::string>{"--heap", "1073741825"},
                                           std::vector<std::string>{"--heap"},
                                           std::vector<std::string>{"--machine", "xyz"},
                                           std::vector<std::string>{"--heap", "2000x"},
                                           std::vector<std::string>{"--headless=1"},
                                           std::vector<std::string>{"-x"}));

// The message names the option as it was given, also a letter in a cluster after another option.
TEST(CommandLine, TheMessageNamesTheOptionGiven) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-x.vlk"}, "unknown option -x"},
        {{"--headless", "-qz"}, "unknown option -q"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"--bare", "--heap"}, "--heap needs a value"},
        {{"--strict=yes"}, "--strict takes no value"},
        // What the command line gave is repeated with its control bytes in caret notation, so
        // that the message stays one line.
        {{"--bo\ngus"}, "unknown option --bo^Jgus"},
        {{"--heap", "3000\n"}, "--heap: 3000^J is not a number of bytes from 2000 to 1073741824"},
    };
    for (const auto& [arguments, message] : cases) {
        BinaryRun run = runVelk(arguments, "");
        EXPECT_EQ(run.standardError, "velk: " + message + " (see velk --help)\n") << arguments[0];
    }
}

class Information : public ::testing::TestWithParam<std::string> {};

TEST_P(Information, GoesToStandardOutputWithoutStarting) {
    BinaryRun run = runVelk({GetParam()}, "foo\r");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.standardOutput.empty());
    EXPECT_EQ(run.standardError, "") << "the interpreter read its input";
}

INSTANTIATE_TEST_SUITE_P(Headless, Information, ::testing::Values("--help", "--version"));

struct Traced {
    const char* name;
    std::string input;
    std::string trace;
};

void PrintTo(const Traced& traced, std::ostream* out) {
    *out << traced.name;
}

class Trace : public ::testing::TestWithParam<Traced> {};

TEST_P(Trace, OfTheFirstStep) {
    ScratchFile trace;
    BinaryRun run = runVelk({"--bare", "--trace", trace.path()}, GetParam().input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(trace.contents(), GetParam().trace);
}

// The first refresh: text mode, the rule line's row, the memory line's row, the input row.
const std::string FirstRefresh = "INT 10h AH=00 AL=03\n"
                                 "INT 10h AH=02 BH=00 DH=05 DL=00\n"
                                 "INT 10h AH=02 BH=00 DH=07 DL=00\n"
                                 "INT 10h AH=02 BH=00 DH=06 DL=00\n";

INSTANTIATE_TEST_SUITE_P(
    Headless, Trace,
    ::testing::Values(Traced{"Escape", "\x1b", FirstRefresh + "INT 21h AH=08 AL=1B\n"},
                      Traced{"EndOfInput", "", FirstRefresh},
                      Traced{"NoInputBox", "\b\x1b",
                             FirstRefresh + "INT 21h AH=08 AL=08\n"
                                            "INT 60h AH=14 DX=0205 DS:SI=45 72 72 6F 72 3A 20 "
                                            "4E 6F 20 69 6E 70 75 74 00 00\n"
                                            "INT 21h AH=08 AL=1B\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// A source file in the working directory whose name begins with a dash.
class DashNamedFile {
  public:
    explicit DashNamedFile(const std::string& contents)
        : name_("-velk-test-" + std::to_string(::getpid())) {
        std::ofstream(name_, std::ios::binary) << contents;
    }
    ~DashNamedFile() { std::remove(name_.c_str()); }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

TEST(CommandLine, DoubleDashLetsAFileLookLikeAnOption) {
    DashNamedFile file("42\r\n");
    BinaryRun run = runVelk({"--screen", "--", file.name()}, "\x1b");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(rowsOf(run.standardOutput).at(4), stackRow("42"));
}

TEST(CommandLine, WithoutDoubleDashTheNameIsAnOption) {
    DashNamedFile file("42\r\n");
    EXPECT_EQ(runVelk({file.name()}, "\x1b").exitCode, 2);
}

// Also where the environment asks programs to end their options at the first operand: velk
// reads its command line the same way everywhere.
TEST(CommandLine, OptionsMayFollowTheFile) {
    ScratchFile file("42\r\n");
    for (const char* environment : {"VELK_TEST=1", "POSIXLY_CORRECT=1"}) {
        BinaryRun run =
            runVelk({environment, velkBinary(), file.path(), "--screen", "--heap", "2000"}, "\x1b",
                    "", "/usr/bin/env");
        EXPECT_EQ(run.exitCode, 0) << environment;
        EXPECT_EQ(run.standardError, "") << environment;
        std::vector<std::string> rows = rowsOf(run.standardOutput);
        ASSERT_EQ(rows.size(), 8u) << environment;
        EXPECT_EQ(rows.at(4), stackRow("42"));
        EXPECT_EQ(rows.at(7), "Memory: 1912, max: 1904")
            << "the 2000-byte heap was given after FILE";
    }
}

TEST(CommandLine, ASecondFileIsABadCommandLine) {
    ScratchFile first("42\r\n"), second("43\r\n");
    BinaryRun run = runVelk({"--screen", first.path(), second.path()}, "\x1b");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
}

// Scripts: where an error of a file being loaded lies, the last token of the input, the files of
// the command line opened at start and completed at the end.
struct Scripted {
    const char* name;
    std::string file; // loaded as FILE when not empty
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string standardError; // "FILE" stands for the file's path
};

void PrintTo(const Scripted& scripted, std::ostream* out) {
    *out << scripted.name;
}

class Scripts : public ::testing::TestWithParam<Scripted> {};

TEST_P(Scripts, ReportWhereAndEndAsTheyShould) {
    const Scripted& script = GetParam();
    ScratchFile file(script.file);
    std::vector<std::string> arguments = script.arguments;
    if (!script.file.empty()) arguments.insert(arguments.begin(), file.path());
    BinaryRun run = runVelk(arguments, script.input);
    std::string expected = script.standardError;
    for (size_t at = expected.find("FILE"); at != std::string::npos; at = expected.find("FILE"))
        expected.replace(at, 4, file.path());
    EXPECT_EQ(run.exitCode, script.exitCode);
    EXPECT_EQ(run.standardError, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, Scripts,
    ::testing::Values(
        Scripted{"ErrorLineOfAFile",
                 "1\nfrob\n",
                 {"--strict"},
                 "",
                 1,
                 "FILE:2: Error: Unknown frob^J\n"},
        Scripted{"EveryKindOfLineEnd",
                 "1\r\n2\r3\n frob\r",
                 {},
                 "",
                 0,
                 "FILE:4: Error: Unknown frob^M\n"},
        Scripted{"AfterTheFileNoPlace", "1\n", {"--bare"}, "frob\r", 0, "Error: Unknown frob^M\n"},
        Scripted{"LastTokenWithoutLineEnd", "", {"--bare"}, "frob", 0, "Error: Unknown frob^M\n"},
        Scripted{"LastTokenEndedByABlank", "", {"--bare"}, "frob ", 0, "Error: Unknown frob \n"},
        // Standard input loaded as the file with the empty name is named as it was given.
        Scripted{"StandardInputLoadedByName",
                 "",
                 {"--bare"},
                 "{1} \"load\" -> \"\" load\n1\nfrob\n",
                 0,
                 ":2: Error: Unknown frob^J\n"},
        Scripted{"StandardInputAsTheFile", "", {""}, "frob\n", 0, ":1: Error: Unknown frob^J\n"},
        // The keyboard is then at its end: a key read while it loads ends the program.
        Scripted{"NoKeysWhileStandardInputIsTheFile",
                 "",
                 {"--bare"},
                 "{1} \"load\" -> {12} \"key\" -> \"\" load key frob\n",
                 0,
                 ""},
        // Its Ctrl-Z ends it, and what follows is not read as keys either.
        Scripted{"NothingAfterTheCtrlZOfStandardInput",
                 "",
                 {"--bare"},
                 "{1} \"load\" -> \"\" load 1\nx\x1a frob\r",
                 0,
                 "Error: Unknown x^J\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// A line end or a tab in the file's name is written as in the message's text, so that each
// message stays one line for the scripts that read them; the name's other bytes are the host's.
TEST(Headless, AFileNameWithControlBytesKeepsTheMessageOnOneLine) {
    const std::string name = "/tmp/velk-n\nl\t\xC3\xA9-" + std::to_string(::getpid()) + ".vlk";
    std::ofstream(name) << "frob\n";
    BinaryRun run = runVelk({name}, "");
    std::remove(name.c_str());
    EXPECT_EQ(run.standardError, "/tmp/velk-n^Jl^I\xC3\xA9-" + std::to_string(::getpid()) +
                                     ".vlk:1: Error: Unknown frob^J\n");
}

TEST(CommandLine, TheLastTokenOfTheInputRuns) {
    BinaryRun run = runVelk({"--bare", "--screen"}, "{32} \"plus\" -> 3 4 plus");
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(rowsOf(run.standardOutput).at(4), stackRow("7"));
}

TEST(CommandLine, FilesThatCannotBeWrittenAreABadCommandLineAtStart) {
    for (const char* option : {"--png", "--trace"}) {
        // An empty name is a file that cannot be written too, not the option left out.
        for (const char* path : {"/nonexistent/velk/out", ""}) {
            SCOPED_TRACE(std::string(option) + " '" + path + "'");
            BinaryRun run = runVelk({option, path}, "1 2\r");
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
        }
    }
}

TEST(CommandLine, AnOutputNotCompletedAtTheEndIsExitCode3) {
    for (const char* option : {"--png", "--trace"}) {
        SCOPED_TRACE(option);
        BinaryRun run = runVelk({"--bare", option, "/dev/full"}, "1 2\r");
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
    }
}

// Without FILE the standard vocabulary is there, on a heap of 64 KB; --bare is the palmtop's
// start with the one word ->.
TEST(CommandLine, WithoutAFileTheStandardVocabulary) {
    BinaryRun words = runVelk({"--screen"}, "3 4 + dup *\r");
    EXPECT_EQ(words.standardError, "");
    std::vector<std::string> rows = rowsOf(words.standardOutput);
    EXPECT_EQ(rows.at(4), stackRow("49"));
    EXPECT_EQ(rows.at(7).substr(0, 8), "Memory: ");
    EXPECT_GT(std::stoi(rows.at(7).substr(8)), 50000) << rows.at(7);
    BinaryRun bare = runVelk({"--bare"}, "3 4 +\r");
    EXPECT_EQ(bare.standardError, "Error: Unknown +^M\n");
}

// An installed velk finds the vocabulary in its prefix's share/velk, wherever it was put.
TEST(CommandLine, AnInstalledVelkFindsItsVocabulary) {
    char name[] = "/tmp/velk-prefix-XXXXXX";
    std::string prefix = ::mkdtemp(name);
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/velk");
    std::filesystem::copy_file(VELK_BINARY, prefix + "/bin/velk");
    std::filesystem::copy_file(std::string(VELK_SOURCE_DIR) + "/lib/prelude.vlk",
                               prefix + "/share/velk/prelude.vlk");
    BinaryRun run = runVelk({}, "\"\" output 3 4 + print endoutput\r", "/", prefix + "/bin/velk");
    std::filesystem::remove_all(prefix);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.standardOutput, "7 ");
}

} // namespace
} // namespace velk::testing
