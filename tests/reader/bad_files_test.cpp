// Files that are not what a source or output file should be: binary bytes, endless lines, files
// that end inside a literal, names that are too long, directories, a full disk and saves that
// fail. None of them may crash the interpreter or cost what was already saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string Names = "{1} \"load\" -> {6} \"save\" -> {10} \"print\" -> {25} \"depth\" -> "
                          "{30} \"open\" -> {31} \"close\" -> ";
const size_t Mb = 1 << 20;
const std::string CtrlZ = "\x1a";

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string times(char c, size_t n) {
    return std::string(n, c);
}

// The byte values from first to last, both included, counting up or down.
std::string bytes(int first, int last) {
    std::string all;
    for (int b = first;; b += first < last ? 1 : -1) {
        all += static_cast<char>(b);
        if (b == last) return all;
    }
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// A directory for one test, removed with everything in it afterwards. Its path is short enough
// for the names built on it to fit into a String.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        char name[] = "/tmp/velk-bad-XXXXXX";
        path_ = ::mkdtemp(name) ? name : "";
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::string& contents) const {
        std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

// Source files loaded from the command line, then the keys typed after them.
TEST(BadSourceFiles, LoadToTheEndAndLeaveTheKeyboardWorking) {
    struct Case {
        const char* name;
        std::string file;
        std::string keys;
        std::string stack; // display texts, bottom first
        std::vector<std::string> messages;
    };
    const std::string x25 = times('x', 25);
    const std::vector<Case> cases = {
        // A token keeps its first 40 characters however long its line is.
        {"MegabyteToken", times('x', Mb) + "\r\n7", "", "<undefined> 7", {"Unknown " + x25}},
        {"MegabyteNumber", "1" + times('0', Mb), "", " 1.0000000000E+38", {}},
        {"MegabyteString", quoted(times('a', Mb)), "", quoted(times('a', 38)), {}},
        {"MegabyteOfBlanks", times(' ', Mb) + "7" + times(' ', Mb), "", "7", {}},
        // NUL is an ordinary character: in a name, in a string and as a token of its own.
        {"NulInsideTokens", "5 \"a\0b\" -> a\0b \"x\0y\" "s, "", "5 \"x\0y\""s, {}},
        {"NulAsAToken", "1 \0 2"s, "", "1 <undefined> 2", {"Unknown \0 "s}},
        // A literal still open at the end of the file is completed by the keys.
        {"EndsInsideAString", "1 \"abc", "def\" 2\r", "1 \"abc\ndef\" 2", {}},
        {"EndsInsideAVector", "[ 1 [ 2", "] 3 ]\r", "[ 1 [ 2 ] 3 ]", {}},
        {"CtrlZInsideAString", "\"ab" + CtrlZ + "cd\" 9", "ef\"\r", "\"ab\nef\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(c.file);
        TestMachine m({.arguments = {file.path()}});
        EXPECT_EQ(m.type(c.keys), 0);
        EXPECT_EQ(m.stack(), c.stack);
        EXPECT_EQ(m.messages(), errorBoxes(c.messages));
    }
}

// The real binary: its exit code, the error lines in caret notation, and what the keys typed
// after the file print to the standard output.
TEST(BadSourceFiles, InTheBinaryEndOnlyWhereTheirBytesSay) {
    ScratchDirectory directory;
    const std::string ascending = directory.write("up", bytes(0, 255));
    const std::string descending = directory.write("down", bytes(255, 0));
    // Of a 300-character name only the first 79 characters name the file.
    const std::string named79 = directory.write(times('n', 78 - directory.path().size()), "42");
    ASSERT_EQ(named79.size(), 79u);
    const std::string named300 = named79 + times('z', 300 - 79);

    const std::string printDepth = Names + "\"\" open depth print close\r";
    const std::string printTop = Names + "\"\" open print close\r";
    const std::string fullDisk = Names + "\"/dev/full\" open 1 print close \"/dev/full\" save ";
    // The backspace (8) takes back the 7 before it; the Ctrl-Z (26) ends the file before the
    // Escape (27) is read.
    // While the file loads, each line says where: the LF ends line 1 and the CR line 2; the
    // last token ends with the file, so its line comes after the loading.
    const std::string ascendingErrors = ascending + ":1: Error: Unknown ^@^A^B^C^D^E^F^I^J\n" +
                                        ascending +
                                        ":2: Error: Unknown ^K^L^M\n"
                                        "Error: Unknown ^N^O^P^Q^R^S^T^U^V^W^X^Y^J\n";
    // The first token, bytes 255 down to 33, shows as much as the box takes; then the Escape
    // ends the program before the keys are read.
    const std::string descendingErrors =
        descending + ":1: Error: Unknown \u00A0■²ⁿ√·∙°≈÷⌡⌠≤≥±≡∩εφ∞δΩΘΦτ\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string keys;
        std::string standardOutput;
        std::string standardError;
    };
    const std::vector<Case> cases = {
        {"AllBytesAscending", {ascending}, printDepth, "3 ", ascendingErrors},
        {"AllBytesDescending", {descending}, printDepth, "", descendingErrors},
        {"NameOf300Characters", {named300}, printTop, "42 ", ""},
        {"DirectoryAsTheFile", {directory.path()}, printDepth, "0 ", "Error: No such file\n"},
        // A full disk loses the text silently, and the output file works again afterwards.
        {"FullDisk", {"--bare"}, fullDisk + "\"\" open depth print close\r", "0 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryRun run = runVelk(c.arguments, c.keys);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.standardOutput, c.standardOutput);
        EXPECT_EQ(run.standardError, c.standardError);
    }
}

// Opens and creates that fail, and files that cannot take their text. After each the session
// goes on, the next output file works, the definitions saved before are still there and nothing
// has been left in their directory.
TEST(BadFileNames, FailQuietlyOrAsNoSuchFileAndKeepWhatWasSaved) {
    ScratchDirectory directory;
    ScratchFile output;
    const std::string dir = directory.path(), kept = dir + "/kept", missing = dir + "/missing";
    ASSERT_LE((missing + "/defs").size(), 38u) << "each name fits into a String literal";
    const std::string NoSuchFile = "No such file";
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"LoadADirectory", quoted(dir) + " load", {NoSuchFile}},
        {"OpenADirectory", quoted(dir) + " open 1 print close", {NoSuchFile}},
        {"SaveOverADirectory", quoted(dir) + " save", {NoSuchFile}},
        {"LoadAMissingFile", quoted(missing) + " load", {NoSuchFile}},
        {"OpenInAMissingDirectory", quoted(missing + "/out") + " open 1 print close", {NoSuchFile}},
        {"SaveIntoAMissingDirectory", quoted(missing + "/defs") + " save", {NoSuchFile}},
        {"SaveBelowAFile", quoted(kept + "/defs") + " save", {NoSuchFile}},
        // The host would take the name only up to the NUL, which names another file.
        {"LoadANameWithANul", quoted(kept + "\0x"s) + " load", {NoSuchFile}},
        {"OpenANameWithANul", quoted(kept + "\0x"s) + " open 1 print close", {NoSuchFile}},
        {"SaveANameWithANul", quoted(kept + "\0x"s) + " save", {NoSuchFile}},
        {"PrintToAFullDisk", "\"/dev/full\" open 1 print 2 print close", {}},
        {"SaveToAFullDisk", "\"/dev/full\" save", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        m.type(Names + "5 \"kept\" -> " + quoted(kept) + " save\r");
        ASSERT_TRUE(m.takeMessages().empty());
        const std::string saved = contentsOf(kept);
        ASSERT_NE(saved.find("'kept' ->"), std::string::npos);

        EXPECT_EQ(m.type(c.keys + " " + quoted(output.path()) + " open 7 print close 8\r"), 0);
        EXPECT_EQ(m.messages(), errorBoxes(c.messages));
        EXPECT_EQ(m.stack(), "8");
        EXPECT_EQ(output.contents(), "7 ");
        EXPECT_EQ(contentsOf(kept), saved);
        EXPECT_EQ(directory.names(), std::vector<std::string>{"kept"});
    }
}

TEST(BadFileNames, AnUnreadableFileIsNoSuchFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
    ScratchFile file("1 2");
    ASSERT_EQ(::chmod(file.path().c_str(), 0), 0);
    TestMachine m({.arguments = {file.path()}});
    EXPECT_EQ(m.type(Names + quoted(file.path()) + " load 7\r"), 0);
    EXPECT_EQ(m.messages(), errorBoxes({"No such file", "No such file"}));
    EXPECT_EQ(m.stack(), "7");
}

// Files may grow to a few bytes only while it is in force; writes beyond fail instead of
// stopping the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = active_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (active_) ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

  private:
    rlimit old_{};
    bool active_ = false;
    void (*oldHandler_)(int) = nullptr;
};

TEST(SaveDefinitions, AWriteThatFailsKeepsTheOldFile) {
    ScratchDirectory directory;
    const std::string kept = directory.path() + "/kept";
    TestMachine m;
    m.type(Names + "1 \"a\" -> " + quoted(kept) + " save\r");
    const std::string saved = contentsOf(kept);
    ASSERT_NE(saved.find("'a' ->"), std::string::npos);

    m.type("[ 1 2 3 4 5 6 7 8 ] \"bbbbbbbbb\" -> [ \"cccccccccc\" ] \"c\" -> ");
    {
        FileSizeLimit limit(saved.size() + 8);
        if (!limit.active()) GTEST_SKIP() << "the file size limit cannot be set";
        m.type(quoted(kept) + " save\r");
    }
    EXPECT_TRUE(m.messages().empty()) << "write errors are not reported";
    EXPECT_EQ(contentsOf(kept), saved);

    // Once the disk takes it, the same save replaces the file.
    m.type(quoted(kept) + " save\r");
    EXPECT_NE(contentsOf(kept).find("'bbbbbbbbb' ->"), std::string::npos);
    EXPECT_TRUE(m.messages().empty());
}

} // namespace
} // namespace velk::testing
