// The shipped vocabulary and examples run cleanly and compute what they say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// The build sets this path, so the scripts are found whatever directory the tests are started
// from.
const std::string Source = VELK_SOURCE_DIR;

// The screen rows that hold values, without their leading blanks, top of the stack last.
std::vector<std::string> shownValues(const std::string& screen) {
    // The dump must hold at least five newline-ended rows: if find returned npos, end + 1 would
    // wrap to 0 and the first row would be read again. Blank rows are skipped, so a shallow stack
    // gives fewer than five values.
    std::vector<std::string> values;
    size_t start = 0;
    for (int row = 1; row <= 5; ++row) {
        size_t end = screen.find('\n', start);
        std::string line = screen.substr(start, end - start);
        size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) values.push_back(line.substr(first));
        start = end + 1;
    }
    return values;
}

TEST(Examples, ThePreludeLoadsWithoutAnError) {
    BinaryRun run = runVelk({"--screen", Source + "/lib/prelude.vlk"}, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    // A definition that left its value on the stack would show up here even without an error.
    EXPECT_TRUE(shownValues(run.standardOutput).empty()) << run.standardOutput;
}

TEST(Examples, ThePreludeWordsWork) {
    // The five results exactly fill the five stack rows. For example, 5 doubled three times by
    // times gives 40, and 2 3 > gives "false".
    BinaryRun run = runVelk({"--screen", Source + "/lib/prelude.vlk"},
                            "1 2 over rot tovector 5 [ 2 * ] 3 swap times 2 3 > \"true\" not "
                            "\"true\" 1 and\r");
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(shownValues(run.standardOutput),
              (std::vector<std::string>{"[ 1 1 2 ]", "40", "\"false\"", "\"false\"", "\"true\""}));
}

TEST(Examples, EachRunsWithoutAnErrorAndLeavesItsResults) {
    struct Case {
        std::string file;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"calculator.vlk", {"20", "3.33333333330", "144", "12.56637061400", "1"}},
        {"recursion.vlk", {"3628800", "610"}},
        {"strings.vlk", {"3", "\"true\"", "42", "\"rtfolio\"", "\"ABC\"", "3"}},
        {"vectors.vlk", {"[ 6 33 [ 11 21 31 41 51 ] ]", "3"}},
        {"saved-words.vlk", {}},
    };
    for (const Case& c : cases) {
        BinaryRun run = runVelk({"--screen", Source + "/examples/" + c.file}, "");
        EXPECT_EQ(run.exitCode, 0) << c.file;
        EXPECT_EQ(run.standardError, "") << c.file;
        std::vector<std::string> shown = shownValues(run.standardOutput);
        std::vector<std::string> expected = c.values;
        // The screen shows only the top five values, so the oldest expected ones are dropped: the
        // six of strings.vlk are compared from "true" on.
        if (expected.size() > 5) expected.erase(expected.begin(), expected.end() - 5);
        EXPECT_EQ(shown, expected) << c.file << "\n" << run.standardOutput;
    }
}

TEST(Examples, TheGraphicsDemoDrawsAndWaitsForAKey) {
    BinaryRun run = runVelk({"--screen", Source + "/examples/graphics-demo.vlk"}, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    // The end of input ends the program at the key wait, with the drawing on the screen.
    EXPECT_EQ(run.standardOutput.substr(0, 241), std::string(240, '#') + "\n");
    // With the graphics screen, the dump is 64 rows of 240 characters, each with its newline: 64 *
    // 241 = 15424.
    EXPECT_EQ(run.standardOutput.size(), 64u * 241u);
}

TEST(Examples, SavedWordsLoadBackInAFreshSession) {
    // The process id keeps test processes running at the same time out of each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velk-examples-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The script runs with the folder as its working directory, and the words file is then read
    // from there. The second run is a new process, so the words can reach it only through that
    // file; 3 fourth gives 81.
    BinaryRun save = runVelk({Source + "/examples/save-load.vlk"}, "", folder.string());
    EXPECT_EQ(save.standardError, "");
    BinaryRun load = runVelk({"--screen", (folder / "velk-words.vlk").string()}, "3 fourth note\r");
    EXPECT_EQ(load.standardError, "");
    EXPECT_EQ(shownValues(load.standardOutput),
              (std::vector<std::string>{"81", "\"a saved string\""}));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace velk::testing
