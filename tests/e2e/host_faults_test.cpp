// The velk binary where it meets the host: memory and file-size limits, symbolic links, broken
// pipes, closed standard files, the files that a program run inherits, and the signals that end
// it. Each limit is set in the child's own shell, so that the test program itself runs free.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

namespace fs = std::filesystem;

const std::string Prelude = VELK_SOURCE_DIR "/lib/prelude.vlk";

// A folder of its own for one test, removed afterwards.
class Folder {
  public:
    Folder() {
        char name[] = "/tmp/velk-host-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // The names of the interpreter's temporary files left in the folder or below it.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(path_))
            if (entry.path().filename().string().find(".velk-tmp-") != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }

  private:
    std::string path_;
};

void write(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// velk run by the shell, which first does what the script says; "$0" is velk, "$1" the
// prelude.
BinaryRun runInShell(const std::string& script, const std::string& input,
                     const std::string& folder) {
    return runVelk({"-c", script, velkBinary(), Prelude}, input, folder, "/bin/sh");
}

// A velk that runs while the test watches it: keys through a pipe that stays open, standard
// output into a pipe or a file, standard error through a pipe.
class LiveVelk {
  public:
    LiveVelk(std::vector<std::string> arguments, const std::string& folder, int output = -1) {
        int keys[2], errors[2];
        EXPECT_EQ(::pipe2(keys, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(errors, O_CLOEXEC), 0);
        arguments.insert(arguments.begin(), velkBinary());
        pid_ = startChild(std::move(arguments), {keys[0], output, errors[1], folder});
        EXPECT_GT(pid_, 0);
        ::close(keys[0]);
        ::close(errors[1]);
        keys_ = keys[1];
        errors_ = errors[0];
    }
    ~LiveVelk() {
        if (keys_ >= 0) ::close(keys_);
        ::close(errors_);
        if (pid_ > 0 && exitCode_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void type(const std::string& keys) {
        EXPECT_EQ(::write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // The next line of standard error, waiting for it.
    std::string errorLine() {
        std::string line;
        char c;
        while (::read(errors_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    void signal(int number) { ::kill(pid_, number); }
    int exitCode() {
        exitCode_ = waitForChild(pid_);
        return exitCode_;
    }

  private:
    pid_t pid_ = 0;
    int keys_ = -1;
    int errors_ = -1;
    int exitCode_ = -1;
};

// Host memory below the heap's budget is "Out of memory" for the step: the stack that the
// loop had filled stays, and the session goes on. The stack then has no room to grow on the
// host, so three values are dropped to make room for what follows.
TEST(HostLimits, MemoryThatTheHostRefusesIsOutOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than a memory limit "
                    "leaves; in this build the host memory tests make every allocation of a "
                    "step fail in turn instead";
#endif
    Folder folder;
    BinaryRun run = runInShell("ulimit -v 400000 && exec \"$0\" --heap 1073741824 \"$1\"",
                               "1 [ dup 0 ] until\r"
                               "drop drop drop \"\" output dup print depth 1000000 > print "
                               "'dup' value print endoutput\r",
                               folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "Error: Out of memory\n");
    EXPECT_EQ(run.standardOutput, "1 \"true\" {11} ");
}

// A save through a symbolic link replaces the file it names, with that file's permissions,
// and the link stays; a link to nothing gets the file it names made.
TEST(HostFiles, ASaveWritesThroughASymbolicLink) {
    Folder folder;
    fs::create_directories(folder / "s/r");
    write(folder / "s/r/t.vlk", "old\n");
    ::chmod((folder / "s/r/t.vlk").c_str(), 0640);
    fs::create_symlink("r/t.vlk", folder / "s/l.vlk");
    fs::create_symlink("l.vlk", folder / "s/chain.vlk");
    fs::create_symlink("r/new.vlk", folder / "s/dangling.vlk");
    BinaryRun run = runInShell("exec \"$0\" \"$1\"",
                               "\"s/chain.vlk\" save \"s/dangling.vlk\" save\r", folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    EXPECT_TRUE(fs::is_symlink(folder / "s/l.vlk"));
    EXPECT_TRUE(fs::is_symlink(folder / "s/chain.vlk"));
    EXPECT_TRUE(fs::is_symlink(folder / "s/dangling.vlk"));
    std::string saved = readWhole(folder / "s/r/t.vlk");
    EXPECT_NE(saved.find("'dup' ->"), std::string::npos) << saved.substr(0, 100);
    EXPECT_EQ(readWhole(folder / "s/r/new.vlk"), saved);
    EXPECT_EQ(fs::status(folder / "s/r/t.vlk").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
}

// A new file gets the permissions that the user's umask leaves of read and write for all, as
// the host's own programs give it.
TEST(HostFiles, ANewFileGetsThePermissionsOfTheUmask) {
    struct Case {
        const char* umask;
        fs::perms expected;
    };
    using enum fs::perms;
    const Case cases[] = {
        {"022", owner_read | owner_write | group_read | others_read},
        {"077", owner_read | owner_write},
        {"002", owner_read | owner_write | group_read | group_write | others_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("umask ") + c.umask);
        Folder folder;
        BinaryRun run = runInShell(std::string("umask ") + c.umask + " && exec \"$0\" \"$1\"",
                                   "\"new.vlk\" save\r", folder.path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.standardError, "");
        EXPECT_EQ(fs::status(folder / "new.vlk").permissions() & fs::perms::all, c.expected);
    }
}

// A save beyond the host's file-size limit fails as on a full disk: the old file stays, no
// temporary file is left, and the session goes on.
TEST(HostLimits, AFileSizeLimitFailsTheSaveAndTheSessionGoesOn) {
    Folder folder;
    write(folder / "d.vlk", "old\n");
    BinaryRun run = runInShell("ulimit -f 2 && exec \"$0\" \"$1\"",
                               "\"d.vlk\" save \"\" output 42 print endoutput\r", folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, "42 ");
    EXPECT_EQ(readWhole(folder / "d.vlk"), "old\n");
    EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
}

// Standard output that a reader stops reading is a file that stops taking text: the work
// after it still runs.
TEST(HostFiles, AClosedPipeOnStandardOutputStopsNothingElse) {
    Folder folder;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    LiveVelk velk({"--heap", "65536", Prelude}, folder.path(), pipe[1]);
    ::close(pipe[1]);
    velk.type("\"\" output 1 100000 [ 1 print ] times endoutput \"a.vlk\" save\r");
    char first[10];
    EXPECT_EQ(::read(pipe[0], first, sizeof first), 10);
    ::close(pipe[0]);
    velk.type("nosuchword\r");
    EXPECT_EQ(velk.errorLine(), "Error: Unknown nosuchword^M");
    velk.signal(SIGTERM);
    EXPECT_EQ(velk.exitCode(), 128 + SIGTERM);
    EXPECT_NE(readWhole(folder / "a.vlk").find("'dup' ->"), std::string::npos);
}

// The screen asked for on a closed standard output cannot be written, and velk says so.
TEST(HostFiles, TheScreenOnAClosedStandardOutputIsNotWritten) {
    Folder folder;
    BinaryRun screen = runInShell("exec \"$0\" --screen \"$1\" >&-", "1\r", folder.path());
    EXPECT_EQ(screen.exitCode, 3);
    EXPECT_EQ(screen.standardError, "velk: could not write the screen: Bad file descriptor\n");
}

// A name for a standard file that is closed at start names no file, though velk then opens
// it on /dev/null for its own use: the trace and the image there are a bad command line.
TEST(HostFiles, AClosedStandardFileIsNoFileForTheTraceOrTheImage) {
    Folder folder;
    for (const auto& [script, message] :
         {std::pair{"exec \"$0\" --trace /dev/stdout \"$1\" >&-",
                    "velk: cannot write the trace file /dev/stdout (see velk --help)\n"},
          {"exec \"$0\" --png /proc/self/fd/0 \"$1\" <&-",
           "velk: cannot write the PNG image /proc/self/fd/0 (see velk --help)\n"}}) {
        BinaryRun run = runInShell(script, "1\r", folder.path());
        EXPECT_EQ(run.exitCode, 2) << script;
        EXPECT_EQ(run.standardError, message);
    }
}

// Standard files that are closed at start are /dev/null: no file of the program takes
// their place.
TEST(HostFiles, ClosedStandardFilesTakeNoneOfTheProgramsFiles) {
    Folder folder;
    BinaryRun screen = runInShell("exec \"$0\" --trace t.txt \"$1\" >&-", "1\r", folder.path());
    EXPECT_EQ(screen.exitCode, 0);
    std::istringstream trace(readWhole(folder / "t.txt"));
    for (std::string line; std::getline(trace, line);)
        EXPECT_TRUE(line.starts_with("INT ")) << "not a trace line: " << line;
    BinaryRun errors = runInShell("exec \"$0\" \"$1\" 2>&-",
                                  "\"o.txt\" output foo 5 print endoutput\r", folder.path());
    EXPECT_EQ(errors.exitCode, 0);
    EXPECT_EQ(readWhole(folder / "o.txt"), "5 ");
}

// What the program writes reaches a pipe before the program waits for the keys that a script
// sends once it has seen it, and a message comes after what was written before it.
TEST(HostFiles, TheTranscriptIsWrittenBeforeTheProgramWaitsForKeys) {
    Folder folder;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    LiveVelk velk({"--bare", "--transcript"}, folder.path(), pipe[1]);
    ::close(pipe[1]);
    auto shown = [&pipe] {
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) return std::string("nothing in 10 s");
        char bytes[64];
        ssize_t got = ::read(pipe[0], bytes, sizeof bytes);
        return std::string(bytes, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    };
    velk.type("{10} \"p\" -> \"Ready\" p\r");
    EXPECT_EQ(shown(), "Ready");
    velk.type("\"x\" p nosuchword\r");
    EXPECT_EQ(velk.errorLine(), "Error: Unknown nosuchword^M");
    EXPECT_EQ(shown(), "x") << "written before the message came";
    velk.signal(SIGTERM);
    EXPECT_EQ(velk.exitCode(), 128 + SIGTERM);
    ::close(pipe[0]);
}

// A program run inherits none of the interpreter's files; headless, its standard input is
// /dev/null, so that the interpreter's keys stay the interpreter's.
TEST(HostPrograms, AProgramRunGetsNoneOfTheInterpretersFilesNorItsKeys) {
    Folder folder;
    write(folder / "probe", "#!/bin/sh\n"
                            "for f in /proc/$$/fd/*; do readlink \"$f\"; done > fds.txt\n"
                            "cat > read.txt\n");
    ::chmod((folder / "probe").c_str(), 0755);
    std::string keys = "\"o.txt\" output \"" + (folder / "probe") + "\" \"\" exec\r";
    for (int i = 0; i < 2000; ++i)
        keys += "7 print\r";
    keys += "endoutput\r";
    BinaryRun run = runInShell("exec \"$0\" --trace t.txt \"$1\"", keys, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    std::string descriptors = readWhole(folder / "fds.txt");
    EXPECT_TRUE(descriptors.starts_with("/dev/null\n")) << descriptors;
    EXPECT_EQ(descriptors.find("o.txt"), std::string::npos) << descriptors;
    EXPECT_EQ(descriptors.find("t.txt"), std::string::npos) << descriptors;
    EXPECT_EQ(readWhole(folder / "read.txt"), "");
    std::string printed;
    for (int i = 0; i < 2000; ++i)
        printed += "7 ";
    EXPECT_EQ(readWhole(folder / "o.txt"), printed);
}

struct Ending {
    const char* name;
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

const Ending Endings[] = {{"Terminate", SIGTERM}, {"HangUp", SIGHUP}, {"Interrupt", SIGINT}};

class EndingSignal : public ::testing::TestWithParam<Ending> {};

// A signal that ends the program during a save abandons the save: the old file stays, the
// temporary file goes, the output file is completed, and the exit code is 128 plus the signal.
TEST_P(EndingSignal, DuringASaveLeavesTheOldFileAndNoTemporary) {
    Folder folder;
    write(folder / "big.vlk", "old\n");
    LiveVelk velk({"--heap", "1073741824", Prelude}, folder.path());
    velk.type("\"o.txt\" output 7 print "
              "\"abcdefghijklmnopqrstuvwxyz0123456789\" 1000000 [ dup ] times depth tovector "
              "\"big\" -> \"big.vlk\" save\r");
    bool saving = false;
    for (int i = 0; i < 60000 && !saving; ++i) {
        saving = !folder.temporaries().empty();
        if (!saving) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(saving) << "the save never began";
    velk.signal(GetParam().signal);
    EXPECT_EQ(velk.exitCode(), 128 + GetParam().signal);
    EXPECT_EQ(readWhole(folder / "big.vlk"), "old\n");
    EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
    EXPECT_EQ(readWhole(folder / "o.txt"), "7 ");
}

// While the program waits for keys, the signal ends it as the end of the keys would.
TEST_P(EndingSignal, WhileWaitingForKeysEndsAsTheEndOfInput) {
    Folder folder;
    LiveVelk velk({Prelude}, folder.path());
    velk.type("\"o.txt\" output 7 print nosuchword\r");
    EXPECT_EQ(velk.errorLine(), "Error: Unknown nosuchword^M");
    velk.signal(GetParam().signal);
    EXPECT_EQ(velk.exitCode(), 128 + GetParam().signal);
    EXPECT_EQ(readWhole(folder / "o.txt"), "7 ");
}

// And while a step runs on without reading a key.
TEST_P(EndingSignal, DuringALoopEndsTheProgram) {
    Folder folder;
    LiveVelk velk({Prelude}, folder.path());
    velk.type("\"o.txt\" output 7 print nosuchword [ 0 ] until\r");
    EXPECT_EQ(velk.errorLine(), "Error: Unknown nosuchword ");
    velk.signal(GetParam().signal);
    EXPECT_EQ(velk.exitCode(), 128 + GetParam().signal);
    EXPECT_EQ(readWhole(folder / "o.txt"), "7 ");
}

// And while a file loads itself for ever, each of its steps making only a check or two.
TEST_P(EndingSignal, DuringAFileThatLoadsItselfEndsTheProgram) {
    Folder folder;
    write(folder / "a.vlk", "\"a.vlk\" load\n");
    LiveVelk velk({Prelude}, folder.path());
    velk.type("\"o.txt\" output 7 print nosuchword \"a.vlk\" load\r");
    EXPECT_EQ(velk.errorLine(), "Error: Unknown nosuchword ");
    velk.signal(GetParam().signal);
    EXPECT_EQ(velk.exitCode(), 128 + GetParam().signal);
    EXPECT_EQ(readWhole(folder / "o.txt"), "7 ");
}

INSTANTIATE_TEST_SUITE_P(Headless, EndingSignal, ::testing::ValuesIn(Endings),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace velk::testing
