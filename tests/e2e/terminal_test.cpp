// The terminal front end in a real terminal: tmux runs the interpreter, types, and reads the
// screen back.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

std::string shell(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), got);
    ::pclose(pipe);
    return out;
}

// The report that the terminal sends, in the mouse mode that velk turns on, for a turn of the
// wheel towards the newest lines.
const std::string WheelTowardsTheNewest = "-l \"$(printf '\\033[<65;100;5M')\"";

// One tmux server of its own per test, so that tests run side by side. A test ends by killing
// its server, which hangs up on the interpreter. In the sanitizer build the leak check at the
// exit that follows stops the process's threads by tracing them, and on a loaded machine a hang-up
// in the middle of that has left the process spinning for ever: the interpreter in the terminal
// makes no leak check (every other test makes one, of the same code).
class Terminal {
  public:
    explicit Terminal(const std::string& arguments, const std::string& type = "xterm-256color")
        : socket_("velk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)) {
        shell(tmux() + " new-session -d -x 130 -y 30 'LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + type +
              " ASAN_OPTIONS=detect_leaks=0 " VELK_BINARY " " + arguments +
              "; echo EXITED $?; sleep 30'");
    }
    ~Terminal() { shell(tmux() + " kill-server 2>/dev/null"); }

    void keys(const std::string& keys) { shell(tmux() + " send-keys -t 0 " + keys); }
    void resize(int columns, int rows) {
        shell(tmux() + " resize-window -t 0 -x " + std::to_string(columns) + " -y " +
              std::to_string(rows));
    }
    std::string screen() { return shell(tmux() + " capture-pane -p -t 0"); }
    // Sends the signal to velk, the child of the pane's shell.
    void signal(int number) {
        std::string pane = shell(tmux() + " display-message -p -t 0 '#{pane_pid}'");
        pane = pane.substr(0, pane.find('\n'));
        std::ifstream children("/proc/" + pane + "/task/" + pane + "/children");
        pid_t velk = 0;
        if (children >> velk) ::kill(velk, number);
    }
    // Waits until the screen shows the text, for at most a few seconds.
    bool shows(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    // Whatever the environment, the terminal speaks UTF-8, as a user's would.
    std::string tmux() const { return "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + socket_; }
    static inline int counter_ = 0;
    std::string socket_;
};

const std::string Prelude = VELK_SOURCE_DIR "/lib/prelude.vlk";

TEST(Terminal, AComputationWithThePreludeShowsOnTheStack) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:")) << t.screen();
    t.keys("'3 4 + 5 *' Enter");
    EXPECT_TRUE(t.shows("35 │")) << t.screen();
    EXPECT_TRUE(t.shows("Esc quits"));
}

TEST(Terminal, AnErrorShowsInABoxAndTheStatusLine) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'nosuchword' Enter");
    EXPECT_TRUE(t.shows("│ Error: Unknown nosuchword")) << t.screen();
    EXPECT_TRUE(t.shows("Esc quits    Error: Unknown nosuchword")) << t.screen();
}

// The file's name in the status line is the host's, in the host's characters, beside the
// palmtop's message.
TEST(Terminal, TheStatusLineShowsTheFileNameAsTheHostWritesIt) {
    std::string name = "/tmp/velk-caf\u00e9-" + std::to_string(::getpid()) + ".vlk";
    std::ofstream(name) << "{12} \"key\" -> {3} \"drop\" ->\nfrob key drop\n";
    Terminal t(name);
    EXPECT_TRUE(t.shows(name + ":2: Error: Unknown frob")) << t.screen();
    std::remove(name.c_str());
}

TEST(Terminal, GraphicsModeIsDrawnInBraille) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'\"false\" display graphics 1 [ 0 0 ] [ 20 0 ] line' Enter");
    EXPECT_TRUE(t.shows("⠉⠉⠉")) << t.screen();
}

TEST(Terminal, CtrlCAbandonsAnEndlessLoopAndTheSessionGoesOn) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'41 [ 0 ] until' Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("C-c");
    EXPECT_TRUE(t.shows("Error: Interrupted")) << t.screen();
    t.keys("'1 +' Enter");
    EXPECT_TRUE(t.shows("42 │")) << "the value below the loop is still there: " << t.screen();
}

// Ctrl-C interrupts the step that runs: one that came while a key was awaited (from kill, for
// the key itself is 3) interrupts nothing that comes later.
TEST(Terminal, AnInterruptWhileAKeyIsAwaitedIsNoneForTheNextStep) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t.keys("'[ 0 [ 1 + dup 1000 = ] until ] execute' Enter");
    EXPECT_TRUE(t.shows("1000 │")) << t.screen();
    EXPECT_EQ(t.screen().find("Interrupted"), std::string::npos) << t.screen();
}

// Only Ctrl-C is a signal while a step runs: Ctrl-\ does not end the program first, nor Ctrl-Z
// stop it, as their signals would.
TEST(Terminal, AStepThatRunsLongSaysThatCtrlCInterruptsIt) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'[ 0 ] until' Enter");
    EXPECT_TRUE(t.shows("Running; Ctrl-C interrupts it")) << t.screen();
    t.keys("'C-\\' C-z");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("C-c");
    EXPECT_TRUE(t.shows("Error: Interrupted")) << t.screen();
    EXPECT_EQ(t.screen().find("EXITED"), std::string::npos) << t.screen();
}

TEST(Terminal, EscapeEndsTheProgramAndRestoresTheTerminal) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("Escape");
    EXPECT_TRUE(t.shows("EXITED 0")) << t.screen();
    EXPECT_EQ(t.screen().find("Memory:"), std::string::npos) << "the palmtop screen is gone";
}

// SIGTERM and SIGHUP end the program as the end of the keys does, the output file completed and
// the terminal given back, with the exit code 128 plus the signal's number; the same while a
// step runs.
TEST(Terminal, AnEndingSignalCompletesTheOutputAndRestoresTheTerminal) {
    std::string output = "/tmp/velk-terminal-" + std::to_string(::getpid()) + ".txt";
    for (int number : {SIGTERM, SIGHUP}) {
        for (const char* keys : {"", "'[ 0 ] until' Enter"}) {
            SCOPED_TRACE(std::to_string(number) + " after keys " + keys);
            Terminal t(Prelude);
            ASSERT_TRUE(t.shows("Memory:"));
            t.keys("'\"" + output + "\" output 7 print 42' Enter");
            ASSERT_TRUE(t.shows("42 │")) << t.screen();
            if (*keys) t.keys(keys);
            t.signal(number);
            EXPECT_TRUE(t.shows("EXITED " + std::to_string(128 + number))) << t.screen();
            EXPECT_EQ(t.screen().find("Memory:"), std::string::npos) << t.screen();
            std::ifstream written(output);
            std::string text;
            std::getline(written, text);
            EXPECT_EQ(text, "7 ");
            std::remove(output.c_str());
        }
    }
}

TEST(Terminal, ATerminalTooSmallGetsANoticeAndResizingRedraws) {
    Terminal t(Prelude);
    ASSERT_TRUE(t.shows("Memory:"));
    t.resize(30, 8);
    EXPECT_TRUE(t.shows("too small")) << t.screen();
    t.resize(130, 30);
    EXPECT_TRUE(t.shows("Memory:")) << t.screen();
}

// While a step runs the interpreter reads no key, and so hears of no resize from curses: the
// picture follows the terminal all the same.
TEST(Terminal, ResizingWhileAStepRunsRedraws) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'[ 0 ] until' Enter");
    ASSERT_TRUE(t.shows("Running; Ctrl-C interrupts it")) << t.screen();
    t.resize(30, 8);
    EXPECT_TRUE(t.shows("too small")) << t.screen();
    t.resize(100, 30);
    EXPECT_TRUE(t.shows("Running; Ctrl-C interrupts it")) << t.screen();
    EXPECT_EQ(t.screen().find("too small"), std::string::npos) << t.screen();
    t.keys("C-c");
    EXPECT_TRUE(t.shows("Error: Interrupted")) << t.screen();
}

// The prints come within a frame of the picture drawn when the Enter key was read, too soon to
// be drawn at once; they are drawn in the next frame, long before the step has run for a second.
TEST(Terminal, WhatAStepPrintsShowsWhileItRuns) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("clear Enter");
    t.keys("'[ \"A\" print \"B\" print [ 0 ] until ] execute' Enter");
    ASSERT_TRUE(t.shows("AB")) << t.screen();
    EXPECT_EQ(t.screen().find("Running"), std::string::npos)
        << "the prints waited for the running notice: " << t.screen();
    t.keys("C-c");
    EXPECT_TRUE(t.shows("Error: Interrupted")) << t.screen();
}

// What a program prints is kept in the transcript pane beside the screen, after the next
// refresh has cleared it from the screen; without FILE the standard vocabulary is there.
TEST(Terminal, TheTranscriptPaneKeepsWhatWasPrinted) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:")) << t.screen();
    EXPECT_TRUE(t.shows("Transcript")) << t.screen();
    t.keys("'\"hello\" .' Enter '1' Enter");
    EXPECT_TRUE(t.shows("│hello")) << t.screen();
    EXPECT_TRUE(t.shows("1 │")) << t.screen();
}

// The pane shows as many of the newest lines as it has rows, the empty line that the last line
// end began taking none; a turn of the wheel towards the newest line, already shown, changes
// nothing.
TEST(Terminal, ThePaneShowsTheNewestLinesAndTheWheelStopsAtThem) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'[ 1 [ dup print 13 char print 10 char print 1 + dup 31 = ] until drop ] execute' "
           "Enter");
    ASSERT_TRUE(t.shows("│30")) << t.screen();
    std::string pane = t.screen();
    EXPECT_NE(pane.find("│23 "), std::string::npos) << "eight rows, 23 to 30: " << pane;
    t.keys(WheelTowardsTheNewest);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.screen(), pane);
}

// An Escape typed ahead, then a turn of the mouse wheel, is the Escape key and the wheel: a
// mouse report is never the key of an Alt combination. They wait while a program runs (a step
// as long in every build).
TEST(Terminal, AnEscapeTypedAheadOfTheWheelEndsTheProgram) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'\"/bin/sleep\" \"1\" exec' Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("Escape");
    t.keys(WheelTowardsTheNewest);
    EXPECT_TRUE(t.shows("EXITED 0")) << t.screen();
}

// A message box during a step that runs on is in the status line with the running notice.
TEST(Terminal, TheStatusLineHasBothTheRunningNoticeAndTheMessage) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    // The message comes a while after the last picture, which the box is drawn in at once.
    t.keys("'[ \"/bin/sleep\" \"0.2\" exec \"boom\" fail [ 0 ] until ] execute' Enter");
    EXPECT_TRUE(t.shows("Esc quits    Error: boom")) << "at once, before the notice\n" << t.screen();
    EXPECT_TRUE(t.shows("Running; Ctrl-C interrupts it    Error: boom")) << t.screen();
    t.keys("C-c");
    EXPECT_TRUE(t.shows("Error: Interrupted")) << t.screen();
}

// An Alt combination, or a key with Ctrl or Shift, is no Escape: it comes as DOS delivers it,
// 0 and the scan code, of which "kk" shows the scan code between brackets, as its character.
TEST(Terminal, ModifiedKeysComeAsDosDeliversThem) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'[ key drop key \"<\" swap join \">\" join ] \"kk\" ->' Enter");
    for (const auto& [key, shown] : {std::pair{"M-x", "<->"},
                                     {"C-Right", "<t>"},
                                     {"S-F1", "<T>"},
                                     {"S-Left", "<K>"},
                                     {"M-O", "<↑>"},
                                     {"KP8", "<H>"},
                                     {"KP7", "<G>"}}) {
        t.keys("'kk' Enter");
        t.keys(key);
        EXPECT_TRUE(t.shows("\"" + std::string(shown) + "\" │")) << key << "\n" << t.screen();
        t.keys("drop Enter");
    }
    EXPECT_EQ(t.screen().find("EXITED"), std::string::npos) << t.screen();
}

// The keypad sends the same sequences on every terminal, whatever names the terminal's
// description gives them: vt100's calls keypad 4 F5 and keypad 1 a corner that is 7 on xterm.
TEST(Terminal, TheKeypadComesAsItsCursorKeysOnEveryTerminal) {
    for (const char* type : {"xterm-256color", "vt100"}) {
        Terminal t("", type);
        ASSERT_TRUE(t.shows("Memory:")) << type << "\n" << t.screen();
        t.keys("'[ key drop key \"<\" swap join \">\" join ] \"kk\" ->' Enter");
        for (const auto& [key, shown] : {std::pair{"KP0", "<R>"},
                                         {"KP1", "<O>"},
                                         {"KP2", "<P>"},
                                         {"KP3", "<Q>"},
                                         {"KP4", "<K>"},
                                         {"KP5", "<L>"},
                                         {"KP6", "<M>"},
                                         {"KP7", "<G>"},
                                         {"KP8", "<H>"},
                                         {"KP9", "<I>"},
                                         {"KP.", "<S>"}}) {
            t.keys("'kk' Enter");
            t.keys(key);
            EXPECT_TRUE(t.shows("\"" + std::string(shown) + "\" │")) << type << " " << key << "\n"
                                                                     << t.screen();
            t.keys("drop Enter");
        }
    }
}

// Keys of a single byte come as that byte: Ctrl-J as the line feed, and the keypad's Enter and
// operators, which the terminal sends as sequences of its application mode.
TEST(Terminal, SingleByteKeysComeAsTheirCodes) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.keys("'[ char key = ] \"is\" ->' Enter");
    for (const auto& [code, key] :
         {std::pair{"10", "C-j"}, {"13", "KPEnter"}, {"47", "KP/"}, {"42", "KP*"}, {"9", "Tab"}}) {
        t.keys(std::string("'") + code + " is' Enter");
        t.keys(key);
        EXPECT_TRUE(t.shows("\"true\" │")) << key << "\n" << t.screen();
        t.keys("drop Enter");
        EXPECT_TRUE(t.shows("Memory:")) << t.screen();
    }
}

TEST(Terminal, GraphicsAtHalfResolutionInAnEightyColumnTerminal) {
    Terminal t("");
    ASSERT_TRUE(t.shows("Memory:"));
    t.resize(80, 24);
    t.keys("'\"false\" display graphics 1 [ 0 0 ] [ 200 0 ] line' Enter");
    EXPECT_TRUE(t.shows("half resolution")) << t.screen();
    EXPECT_TRUE(t.shows("⠉⠉⠉")) << t.screen();
    // A message does not take the note's place, where the line has room for both.
    t.resize(120, 24);
    t.keys("'nosuchword' Enter");
    EXPECT_TRUE(t.shows("half resolution (full: 122 x 19)    Error: Unknown nosuchword"))
        << t.screen();
}

// --bare changes nothing when a FILE brings its own words: only the bare palmtop has its hint.
TEST(Terminal, OnlyTheBarePalmtopHasTheBareHint) {
    Terminal bare("--bare");
    ASSERT_TRUE(bare.shows("Memory:")) << bare.screen();
    EXPECT_TRUE(bare.shows("The bare palmtop")) << bare.screen();
    Terminal file("--bare " VELK_SOURCE_DIR "/examples/calculator.vlk");
    ASSERT_TRUE(file.shows("Memory:")) << file.screen();
    EXPECT_EQ(file.screen().find("bare palmtop"), std::string::npos) << file.screen();
}

TEST(Terminal, TheLoadingBoxGoesWhenLoadingEnds) {
    Terminal t(VELK_SOURCE_DIR "/examples/calculator.vlk");
    ASSERT_TRUE(t.shows("Memory:")) << t.screen();
    EXPECT_EQ(t.screen().find("Loading"), std::string::npos) << t.screen();
}

} // namespace
