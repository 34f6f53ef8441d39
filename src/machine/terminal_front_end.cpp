// TerminalFrontEnd: the palmtop's screen, its boxes and its keyboard in a real terminal, drawn
// with ncurses.
#include "machine/terminal_front_end.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pthread.h>

#include "machine/cp437.hpp"
#include "machine/host_process.hpp"
#include "machine/screen_model.hpp"

// Curses comes last and without its macros: its function-like macros (move, clear, erase) would
// otherwise rewrite standard and project names that follow them.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace velk {

namespace {

using Clock = std::chrono::steady_clock;

// While a program runs, its output is shown at this rate at most: often enough to watch it
// progress, seldom enough that the drawing never slows it down or flickers.
constexpr auto FrameInterval = std::chrono::microseconds(1'000'000 / 30);
// Long enough for the rest of an arrow key's sequence to arrive, short enough that Escape feels
// immediate.
constexpr int EscapeDelayMilliseconds = 25;
// A read fails when a signal interrupts it or the terminal has gone; this many failures in a
// row without a key mean the terminal has gone.
constexpr int FailuresWhenInputHasEnded = 10;
// The wait for a key looks this often whether a signal has ended the program: the ending
// signals let the read that they interrupt go on, so that no write is cut short by them.
constexpr int KeyWaitMilliseconds = 100;

constexpr int FrameWidth = 1;
constexpr int StatusRows = 1;
constexpr int BoxPadding = 1;
// Braille patterns show 2 x 4 pixels to a cell.
constexpr int PixelsPerCellAcross = 2;
constexpr int PixelsPerCellDown = 4;
constexpr int BrailleColumns = ScreenModel::PixelWidth / PixelsPerCellAcross;
constexpr int BrailleRows = ScreenModel::PixelHeight / PixelsPerCellDown;
// In graphics mode a text cell is 6 x 8 pixels, which is 3 x 2 braille cells.
constexpr int BrailleColumnsPerTextCell = BrailleColumns / ScreenModel::Columns;
constexpr int BrailleRowsPerTextCell = BrailleRows / ScreenModel::Rows;
constexpr char32_t BlankBraille = 0x2800;

// The transcript pane: beside the frame when the terminal is wide enough, else under it.
constexpr int PaneLeastColumns = 20;
constexpr int PaneMostColumns = 60;
constexpr int PaneLeastRows = 5;
constexpr int PaneMostRows = 12;
constexpr int TranscriptLinesKept = 5000;
constexpr int WheelLines = 3;
constexpr wint_t EscapeCharacter = 27;

constexpr short NoPair = 0;
constexpr short LcdPair = 1;

// The palmtop's LCD: dark blue-grey ink on pale green-grey, in the 0 to 1000 scale of
// init_color, and the nearest entries of the xterm 256-colour cube for terminals that cannot
// change their palette.
struct Rgb {
    short red, green, blue;
};
constexpr Rgb InkRgb{263, 278, 592};   // about 67, 71, 151
constexpr Rgb PaperRgb{557, 757, 675}; // about 142, 193, 172
constexpr short InkIn256 = 60;         // #5f5f87
constexpr short PaperIn256 = 109;      // #87afaf

// Keys as the palmtop's DOS character input delivers them.
constexpr uint8_t ExtendedKeyPrefix = 0;
constexpr uint8_t CtrlAtScanCode = 0x03;
constexpr wint_t Delete = 127;

// The PC scan codes of the keys that have no character of their own; F2 to F10 follow F1.
namespace Scan {
constexpr uint8_t Up = 0x48, Down = 0x50, Left = 0x4B, Right = 0x4D, Home = 0x47, End = 0x4F,
                  PageUp = 0x49, PageDown = 0x51, Insert = 0x52, Delete = 0x53, Centre = 0x4C,
                  BackTab = 0x0F, F1 = 0x3B;
} // namespace Scan

struct ScanCode {
    int keyCode; // the curses key
    uint8_t scanCode;
};

// Keys without a character of their own: 0 and then the PC scan code. With Shift (the last ten)
// the cursor keys are the keys themselves, as in the sequences that curses does not know
// (withModifiers below).
constexpr std::array ScanCodes = {
    ScanCode{KEY_UP, Scan::Up},          ScanCode{KEY_DOWN, Scan::Down},
    ScanCode{KEY_LEFT, Scan::Left},      ScanCode{KEY_RIGHT, Scan::Right},
    ScanCode{KEY_HOME, Scan::Home},      ScanCode{KEY_END, Scan::End},
    ScanCode{KEY_PPAGE, Scan::PageUp},   ScanCode{KEY_NPAGE, Scan::PageDown},
    ScanCode{KEY_IC, Scan::Insert},      ScanCode{KEY_DC, Scan::Delete},
    ScanCode{KEY_BTAB, Scan::BackTab},   ScanCode{KEY_F(1), Scan::F1},
    ScanCode{KEY_F(2), Scan::F1 + 1},    ScanCode{KEY_F(3), Scan::F1 + 2},
    ScanCode{KEY_F(4), Scan::F1 + 3},    ScanCode{KEY_F(5), Scan::F1 + 4},
    ScanCode{KEY_F(6), Scan::F1 + 5},    ScanCode{KEY_F(7), Scan::F1 + 6},
    ScanCode{KEY_F(8), Scan::F1 + 7},    ScanCode{KEY_F(9), Scan::F1 + 8},
    ScanCode{KEY_F(10), Scan::F1 + 9},   ScanCode{KEY_SLEFT, Scan::Left},
    ScanCode{KEY_SRIGHT, Scan::Right},   ScanCode{KEY_SR, Scan::Up},
    ScanCode{KEY_SF, Scan::Down},        ScanCode{KEY_SHOME, Scan::Home},
    ScanCode{KEY_SEND, Scan::End},       ScanCode{KEY_SPREVIOUS, Scan::PageUp},
    ScanCode{KEY_SNEXT, Scan::PageDown}, ScanCode{KEY_SIC, Scan::Insert},
    ScanCode{KEY_SDC, Scan::Delete},
};

// A key as DOS delivers it: one byte, or the prefix 0 followed by a scan code.
struct DosKey {
    uint8_t code;
    std::optional<uint8_t> scanCode;
};

std::optional<DosKey> dosKeyForCharacter(wint_t character) {
    if (character == 0) return DosKey{ExtendedKeyPrefix, CtrlAtScanCode};
    if (character == Delete) return DosKey{Backspace, {}};
    if (character < 0x80) return DosKey{static_cast<uint8_t>(character), {}};
    // Only the upper half: the glyphs of the control codes are not typed as characters, for on
    // the palmtop those bytes are control keys.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (cp437Glyph(static_cast<uint8_t>(byte)) == character)
            return DosKey{static_cast<uint8_t>(byte), {}};
    }
    return std::nullopt;
}

// A text of the host, such as a file's name, as the palmtop's bytes that the status line draws:
// its characters that code page 437 has, and "?" for the others and for bytes that are no
// character in the host's encoding.
std::string hostTextAsBytes(std::string_view text) {
    std::string bytes;
    std::mbstate_t state{};
    for (size_t at = 0; at < text.size();) {
        wchar_t character = 0;
        size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        if (length == 0 || length > text.size() - at) {
            bytes += '?';
            ++at;
            state = {};
            continue;
        }
        auto code = static_cast<wint_t>(character);
        std::optional<DosKey> key =
            code < 0x20 || code == Delete ? std::nullopt : dosKeyForCharacter(code);
        bytes += key ? static_cast<char>(key->code) : '?';
        at += length;
    }
    return bytes;
}

// ----- Keys with Shift, Ctrl or Alt -----

// The modifiers as the terminals' sequences number them: their parameter less one.
constexpr int ShiftBit = 1;
constexpr int AltBit = 2;
constexpr int CtrlBit = 4;
constexpr int FunctionKeys = 10;

struct ModifiedScanCode {
    uint8_t plain;
    uint8_t withCtrl;
};
// The keys besides the function keys that DOS tells apart with Ctrl; with Shift they are the
// plain keys.
constexpr std::array CtrlScanCodes = {
    ModifiedScanCode{Scan::Left, 0x73}, ModifiedScanCode{Scan::Right, 0x74},
    ModifiedScanCode{Scan::End, 0x75},  ModifiedScanCode{Scan::PageDown, 0x76},
    ModifiedScanCode{Scan::Home, 0x77}, ModifiedScanCode{Scan::PageUp, 0x84},
};

// The key of a plain scan code with one modifier, as DOS character input delivers it: the
// function keys have a code for each of Shift, Ctrl and Alt, the cursor keys are the same with
// Shift and some have one with Ctrl. Other combinations have no code.
std::optional<DosKey> withModifiers(uint8_t plain, int modifiers) {
    if (modifiers == 0) return DosKey{ExtendedKeyPrefix, plain};
    int function = plain - Scan::F1;
    if (function >= 0 && function < FunctionKeys) {
        int first = modifiers == ShiftBit  ? 0x54
                    : modifiers == CtrlBit ? 0x5E
                    : modifiers == AltBit  ? 0x68
                                           : 0;
        if (first == 0) return std::nullopt;
        return DosKey{ExtendedKeyPrefix, static_cast<uint8_t>(first + function)};
    }
    if (modifiers == ShiftBit) return DosKey{ExtendedKeyPrefix, plain};
    if (modifiers != CtrlBit) return std::nullopt;
    for (const ModifiedScanCode& entry : CtrlScanCodes) {
        if (entry.plain == plain) return DosKey{ExtendedKeyPrefix, entry.withCtrl};
    }
    return std::nullopt;
}

// Alt with a letter, a digit, "-" or "=": 0 and the scan code of the key, as the PC's BIOS
// gives it; with any other character there is no code.
std::optional<DosKey> altKey(wint_t character) {
    if (character >= 0x80) return std::nullopt;
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    struct Row {
        std::string_view letters;
        uint8_t first;
    };
    for (Row row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C}}) {
        size_t at = row.letters.find(static_cast<char>(character));
        if (at != std::string_view::npos)
            return DosKey{ExtendedKeyPrefix, static_cast<uint8_t>(row.first + at)};
    }
    if (character >= '1' && character <= '9')
        return DosKey{ExtendedKeyPrefix, static_cast<uint8_t>(0x78 + (character - '1'))};
    if (character == '0') return DosKey{ExtendedKeyPrefix, 0x81};
    if (character == '-') return DosKey{ExtendedKeyPrefix, 0x82};
    if (character == '=') return DosKey{ExtendedKeyPrefix, 0x83};
    return std::nullopt;
}

// The plain scan code of the final letter of a cursor or function key's sequence ("A" is up,
// "P" is F1), or of the number before a "~" ("5" is Page Up, "15" is F5).
std::optional<uint8_t> scanCodeOfFinal(char final) {
    constexpr std::string_view Finals = "ABCDHFPQRS";
    constexpr std::array<uint8_t, Finals.size()> Codes = {
        Scan::Up,  Scan::Down, Scan::Right,  Scan::Left,   Scan::Home,
        Scan::End, Scan::F1,   Scan::F1 + 1, Scan::F1 + 2, Scan::F1 + 3};
    size_t at = Finals.find(final);
    if (at == std::string_view::npos) return std::nullopt;
    return Codes[at];
}
std::optional<uint8_t> scanCodeOfTilde(int number) {
    switch (number) {
    case 1:
    case 7: return Scan::Home;
    case 2: return Scan::Insert;
    case 3: return Scan::Delete;
    case 4:
    case 8: return Scan::End;
    case 5: return Scan::PageUp;
    case 6: return Scan::PageDown;
    default:
        // F1 to F5, then F6 to F10 after a gap.
        if (number >= 11 && number <= 15) return static_cast<uint8_t>(Scan::F1 + (number - 11));
        if (number >= 17 && number <= 21) return static_cast<uint8_t>(Scan::F1 + 5 + (number - 17));
        return std::nullopt;
    }
}

// A control sequence's parameters ("1;5") and final byte ("C"), as a terminal sends a cursor or
// function key with its modifiers: the key, or none when DOS has no code for it or the sequence
// is of another kind.
std::optional<DosKey> keyOfControlSequence(std::string_view parameters, char final) {
    // At most two numbers apart by ";", the key's and its modifiers'; an empty one is 1.
    int numbers[2] = {1, 1};
    for (size_t count = 0, start = 0;; ++count) {
        size_t end = parameters.find(';', start);
        std::string_view number = parameters.substr(start, end - start);
        if (count == 2 || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        if (!number.empty())
            std::from_chars(number.data(), number.data() + number.size(), numbers[count]);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    int modifiers = numbers[1] - 1;
    std::optional<uint8_t> plain =
        final == '~' ? scanCodeOfTilde(numbers[0]) : scanCodeOfFinal(final);
    if (!plain || modifiers < 0) return std::nullopt;
    return withModifiers(*plain, modifiers);
}

// The keys that curses names for a terminal beyond its standard ones, such as "kRIT5" for
// Ctrl-Right: the name of the key, then its modifiers' parameter.
std::optional<DosKey> keyOfExtendedName(std::string_view name) {
    struct Named {
        std::string_view name;
        uint8_t plain;
    };
    constexpr std::array Names = {
        Named{"kLFT", Scan::Left},   Named{"kRIT", Scan::Right},    Named{"kUP", Scan::Up},
        Named{"kDN", Scan::Down},    Named{"kHOM", Scan::Home},     Named{"kEND", Scan::End},
        Named{"kPRV", Scan::PageUp}, Named{"kNXT", Scan::PageDown}, Named{"kIC", Scan::Insert},
        Named{"kDC", Scan::Delete},
    };
    for (const Named& key : Names) {
        if (name.size() == key.name.size() + 1 && name.substr(0, key.name.size()) == key.name &&
            name.back() >= '2' && name.back() <= '8')
            return withModifiers(key.plain, name.back() - '1');
    }
    return std::nullopt;
}

// The numeric keypad in the terminal's application mode, which curses turns on for the cursor
// keys: each key sends a single shift and a letter of its own. A key that bears a digit (or the
// point) and a cursor key's name comes as the cursor key, as DOS delivers the keypad with Num
// Lock off; the others as their characters.
constexpr std::string_view CursorFinals = "pqrstuvwxyn";
constexpr std::string_view CharacterFinals = "jklmoXM";

std::optional<DosKey> keypadKey(char final) {
    constexpr std::array<uint8_t, CursorFinals.size()> CursorCodes = {
        Scan::Insert, Scan::End,  Scan::Down, Scan::PageDown, Scan::Left,  Scan::Centre,
        Scan::Right,  Scan::Home, Scan::Up,   Scan::PageUp,   Scan::Delete};
    constexpr std::string_view Characters = "*+,-/=\r";
    if (size_t at = CursorFinals.find(final); at != std::string_view::npos)
        return DosKey{ExtendedKeyPrefix, CursorCodes[at]};
    if (size_t at = CharacterFinals.find(final); at != std::string_view::npos)
        return DosKey{static_cast<uint8_t>(Characters[at]), {}};
    return std::nullopt;
}

// The same keys by curses' names for them: its own for the corners and the centre, and those that
// some terminals' descriptions give the others.
std::optional<DosKey> keypadKeyOfName(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, char>, 17> Finals = {{
        {"KEY_A1", 'w'},
        {"KEY_A3", 'y'},
        {"KEY_B2", 'u'},
        {"KEY_C1", 'q'},
        {"KEY_C3", 's'},
        {"ka2", 'x'},
        {"kb1", 't'},
        {"kb3", 'v'},
        {"kc2", 'r'},
        {"kp5", 'u'},
        {"kpZRO", 'p'},
        {"kpDOT", 'n'},
        {"kpCMA", 'l'},
        {"kpADD", 'k'},
        {"kpSUB", 'm'},
        {"kpMUL", 'j'},
        {"kpDIV", 'o'},
    }};
    for (auto [keyName, final] : Finals) {
        if (name == keyName) return keypadKey(final);
    }
    return std::nullopt;
}

// The key codes that curses gives the keypad's sequences, each with the sequence's final byte.
// The sequences are the same on every terminal in application mode, but the descriptions name
// them differently: vt100's takes keypad 4 to 8 for F5 to F10 and keypad 1 for a corner key that
// xterm's puts at 7. The sequence, not its name, tells which key was pressed.
using KeypadCodes = std::vector<std::pair<wint_t, char>>;
KeypadCodes keypadCodesOfTerminal() {
    KeypadCodes codes;
    for (std::string_view finals : {CursorFinals, CharacterFinals}) {
        for (char final : finals) {
            const char sequence[] = {static_cast<char>(EscapeCharacter), 'O', final, '\0'};
            if (int code = key_defined(sequence); code > 0)
                codes.emplace_back(static_cast<wint_t>(code), final);
        }
    }
    return codes;
}

std::optional<DosKey> dosKeyForKeyCode(wint_t keyCode, const KeypadCodes& keypad) {
    for (auto [code, final] : keypad) {
        if (code == keyCode) return keypadKey(final);
    }
    if (keyCode == KEY_ENTER) return DosKey{CarriageReturn, {}};
    if (keyCode == KEY_BACKSPACE) return DosKey{Backspace, {}};
    for (const ScanCode& entry : ScanCodes) {
        if (static_cast<wint_t>(entry.keyCode) == keyCode)
            return DosKey{ExtendedKeyPrefix, entry.scanCode};
    }
    // Curses numbers the function keys with Shift from F13, with Ctrl from F25 and with Alt
    // from F49, as xterm sends them.
    for (auto [first, modifiers] : {std::pair{13, ShiftBit}, {25, CtrlBit}, {49, AltBit}}) {
        int function = static_cast<int>(keyCode) - KEY_F(first);
        if (function >= 0 && function < FunctionKeys)
            return withModifiers(static_cast<uint8_t>(Scan::F1 + function), modifiers);
    }
    if (const char* name = keyname(static_cast<int>(keyCode))) {
        if (std::optional<DosKey> key = keypadKeyOfName(name)) return key;
        return keyOfExtendedName(name);
    }
    return std::nullopt;
}

// What came at once after an Escape character: a sequence or nothing (the Escape key), and
// the key that the sequence stands for, if DOS has a code for it.
struct AfterEscape {
    bool sequence;
    std::optional<DosKey> key;
};

// The rest of an escape sequence that has come at once after the Escape character: a control
// sequence up to its final byte, a single shift and its character, or the key of an Alt
// combination. Nothing when nothing has come: the Escape key itself.
AfterEscape readAfterEscape() {
    nodelay(stdscr, TRUE);
    struct Blocking {
        ~Blocking() { wtimeout(stdscr, KeyWaitMilliseconds); }
    } blocking;
    wint_t next = 0;
    int kind = wget_wch(stdscr, &next);
    if (kind == ERR) return {false, {}};
    // A mouse report or a resize is no key that Alt can go with: the Escape key came before it,
    // typed ahead while a step ran, and the event is read again after it.
    if (kind == KEY_CODE_YES && (next == KEY_MOUSE || next == KEY_RESIZE)) {
        MEVENT event{};
        if (next == KEY_RESIZE)
            ungetch(KEY_RESIZE);
        else if (getmouse(&event) == OK)
            ungetmouse(&event);
        return {false, {}};
    }
    if (next != U'[' && next != U'O') return {true, altKey(next)};
    wint_t introducer = next;
    int got = wget_wch(stdscr, &next);
    // Nothing after it: the "[" or "O" was the key of an Alt combination (Alt-Shift-O).
    if (got == ERR) return {true, altKey(introducer)};
    // Parameters and intermediates (0x20 to 0x3F) of a control sequence, then the final byte
    // (0x40 to 0x7E); a single shift has the final byte alone.
    std::string parameters;
    bool control = introducer == U'[';
    while (got != ERR && control && next >= 0x20 && next < 0x40) {
        parameters += static_cast<char>(next);
        got = wget_wch(stdscr, &next);
    }
    if (got == ERR || next < 0x40 || next > 0x7E) return {true, {}};
    auto final = static_cast<char>(next);
    if (!control) {
        if (std::optional<DosKey> key = keypadKey(final)) return {true, key};
    }
    return {true, keyOfControlSequence(parameters, final)};
}

// ----- Giving the terminal back on every way out -----

// Set while curses owns the terminal, so that a handler restores it only then.
volatile std::sig_atomic_t cursesActive = 0;

// SIGTERM and SIGHUP are not among them: they end the program as the end of the keys does,
// which gives the terminal back on the way.
constexpr std::array RestoringSignals = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
std::array<struct sigaction, RestoringSignals.size()> previousActions{};

void restoreTerminal() {
    if (!cursesActive) return;
    cursesActive = 0;
    endwin();
}

// Restores the terminal, then lets the signal do what it did before: the previous action (the
// default, or a sanitizer's report) runs once this handler returns and the signal is unblocked.
void restoreTerminalAndReraise(int signal) {
    restoreTerminal();
    for (size_t i = 0; i < RestoringSignals.size(); ++i) {
        if (RestoringSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    std::raise(signal);
}

// Installed before curses starts, so that curses, seeing them taken, does not put its own
// SIGINT and SIGTERM handlers (which end the program with another exit code) in their place.
void installRestoringHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restoreTerminal);
    for (size_t i = 0; i < RestoringSignals.size(); ++i) {
        sigaction(RestoringSignals[i], nullptr, &previousActions[i]);
        // A signal that the user chose to ignore (nohup) stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restoreTerminalAndReraise;
        sigemptyset(&action.sa_mask);
        sigaction(RestoringSignals[i], &action, nullptr);
    }
}

// A handler that restarts the calls it interrupts, so that reads and writes go on.
void installRestartingHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// While a program runs Ctrl-C alone is a signal: Ctrl-\ and Ctrl-Z typed ahead are keys for the
// program, as they are while it waits for one (the terminal is raw then), and neither ends nor
// stops it; nor does Ctrl-S stop the picture. The terminal's own settings come back with curses'
// shell mode, for the programs that Exec runs and when velk ends.
void keepControlKeysForTheProgram() {
    termios settings{};
    if (::tcgetattr(STDIN_FILENO, &settings) != 0) return;
    settings.c_cc[VQUIT] = _POSIX_VDISABLE;
    settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) def_prog_mode();
}

// ----- Ctrl-C -----

// While the interpreter waits for a key the terminal is raw and Ctrl-C is the key 3, as on the
// palmtop. While a program runs, the terminal sends SIGINT for it, and the handler asks the
// running step to stop.
void (*interruptRunningStep)() = nullptr;

void interruptHandler(int) {
    if (interruptRunningStep) interruptRunningStep();
}

// Whether the terminal of the keys has gone.
bool terminalHasHungUp() {
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    return ::poll(&keys, 1, 0) > 0 && (keys.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// ----- The running notice -----

// While a program runs, a timer asks the interpreter for the machine's attention at the rate at
// which its output is shown, so that output that came between two pictures is shown in the next
// one; once a second has passed without a key being read, the status line says that it runs.
void (*askForAttention)() = nullptr;

void attentionHandler(int) {
    if (askForAttention) askForAttention();
}

void setAttentionTimer(bool on) {
    constexpr auto Interval = static_cast<suseconds_t>(FrameInterval.count());
    itimerval timer{};
    if (on) timer.it_interval.tv_usec = timer.it_value.tv_usec = Interval;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// ----- Resizes -----

// The interpreter waits for keys on a thread of its own, and a resize interrupts only the wait
// of the thread that the signal reaches. So the constructing thread blocks SIGWINCH (a thread
// started later inherits that) and the waiting thread unblocks it, which leaves it the only one.
void setResizeSignal(int how) {
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    pthread_sigmask(how, &resize, nullptr);
}

// ----- Colours -----

// The colour pair of the LCD, or none where the terminal has no colours.
short setUpLcdColours() {
    if (!has_colors()) return NoPair;
    start_color();
    // The frame and the status line keep the terminal's own colours; only the LCD is coloured.
    use_default_colors();
    short ink = COLOR_BLUE;
    short paper = COLOR_WHITE;
    // Only a terminal with the 256-colour palette has entries to spare: on one with 8 or 16,
    // redefining blue and white would recolour everything else on it as well.
    if (COLORS >= 256) {
        ink = InkIn256;
        paper = PaperIn256;
        if (can_change_color()) {
            init_color(ink, InkRgb.red, InkRgb.green, InkRgb.blue);
            init_color(paper, PaperRgb.red, PaperRgb.green, PaperRgb.blue);
        }
    }
    init_pair(LcdPair, ink, paper);
    return LcdPair;
}

// ----- Drawing primitives -----

void putGlyph(int y, int x, char32_t glyph, short pair) {
    std::array<wchar_t, 2> text = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t cell;
    setcchar(&cell, text.data(), A_NORMAL, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cell);
}

// A line-drawing symbol in a colour pair; curses knows how the terminal draws it.
void putSymbol(int y, int x, const cchar_t* symbol, short pair) {
    std::array<wchar_t, CCHARW_MAX + 1> text{};
    attr_t attributes = A_NORMAL;
    short ignoredPair = 0;
    getcchar(symbol, text.data(), &attributes, &ignoredPair, nullptr);
    cchar_t cell;
    setcchar(&cell, text.data(), attributes, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cell);
}

// Palmtop bytes as their glyphs, at most width of them.
void putBytes(int y, int x, std::string_view bytes, int width, short pair) {
    int count = std::min(width, static_cast<int>(bytes.size()));
    for (int i = 0; i < count; ++i)
        putGlyph(y, x + i, cp437Glyph(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])), pair);
}

// A frame around height x width cells (the frame itself included), with an optional title
// centred in its top border.
void drawFrame(int top, int left, int height, int width, short pair, std::string_view title = {}) {
    int bottom = top + height - 1;
    int right = left + width - 1;
    for (int x = left + 1; x < right; ++x) {
        putSymbol(top, x, WACS_HLINE, pair);
        putSymbol(bottom, x, WACS_HLINE, pair);
    }
    for (int y = top + 1; y < bottom; ++y) {
        putSymbol(y, left, WACS_VLINE, pair);
        putSymbol(y, right, WACS_VLINE, pair);
    }
    putSymbol(top, left, WACS_ULCORNER, pair);
    putSymbol(top, right, WACS_URCORNER, pair);
    putSymbol(bottom, left, WACS_LLCORNER, pair);
    putSymbol(bottom, right, WACS_LRCORNER, pair);
    if (title.empty()) return;
    std::string shown = " ";
    shown += title;
    shown += ' ';
    int titleWidth = std::min(width - 2, static_cast<int>(shown.size()));
    putBytes(top, left + (width - titleWidth) / 2, shown, titleWidth, pair);
}

// ----- Layout -----

// Where the palmtop's screen goes in the terminal: the frame centred, the status line under it.
struct Layout {
    int columns = 0; // the screen inside the frame, in terminal cells
    int rows = 0;
    int neededColumns = 0; // the whole picture: frame and status line
    int neededRows = 0;
    int top = 0; // the screen's first cell inside the frame
    int left = 0;
    bool fits = false;
    // Graphics in a terminal too small for them: each braille dot stands for 2 x 2 pixels.
    bool halfResolution = false;
    // The transcript pane, frame included; no columns when there is no room for it.
    int paneTop = 0;
    int paneLeft = 0;
    int paneColumns = 0;
    int paneRows = 0;
};

void sizeFor(Layout& layout, int columns, int rows) {
    layout.columns = columns;
    layout.rows = rows;
    layout.neededColumns = columns + 2 * FrameWidth;
    layout.neededRows = rows + 2 * FrameWidth + StatusRows;
    layout.fits = getmaxx(stdscr) >= layout.neededColumns && getmaxy(stdscr) >= layout.neededRows;
}

Layout layoutFor(const ScreenModel& screen) {
    Layout layout;
    if (screen.inGraphicsMode()) {
        sizeFor(layout, BrailleColumns, BrailleRows);
        if (!layout.fits) {
            sizeFor(layout, BrailleColumns / 2, BrailleRows / 2);
            layout.halfResolution = layout.fits;
        }
    } else {
        sizeFor(layout, ScreenModel::Columns, ScreenModel::Rows);
    }
    int terminalColumns = getmaxx(stdscr);
    int terminalRows = getmaxy(stdscr);
    int spareColumns = terminalColumns - layout.neededColumns - 1;
    int spareRows = terminalRows - layout.neededRows;
    int width = layout.neededColumns;
    int height = layout.neededRows;
    bool beside = spareColumns >= PaneLeastColumns;
    if (beside) {
        layout.paneColumns = std::min(spareColumns, PaneMostColumns);
        layout.paneRows = layout.rows + 2 * FrameWidth;
        width += 1 + layout.paneColumns;
    } else if (spareRows >= PaneLeastRows) {
        layout.paneColumns = layout.neededColumns;
        layout.paneRows = std::min(spareRows, PaneMostRows);
        height += layout.paneRows;
    }
    layout.left = (terminalColumns - width) / 2 + FrameWidth;
    layout.top = (terminalRows - height) / 2 + FrameWidth;
    layout.paneLeft =
        beside ? layout.left - FrameWidth + layout.neededColumns + 1 : layout.left - FrameWidth;
    layout.paneTop = beside ? layout.top - FrameWidth : layout.top - FrameWidth + layout.neededRows;
    return layout;
}

// ----- The screen -----

void drawTextCells(const ScreenModel& screen, const Layout& layout, short pair) {
    for (int row = 1; row <= ScreenModel::Rows; ++row) {
        for (int column = 1; column <= ScreenModel::Columns; ++column) {
            putGlyph(layout.top + row - 1, layout.left + column - 1,
                     cp437Glyph(screen.cell(column, row)), pair);
        }
    }
}

// The braille pattern of one cell: dots 1 to 3 and 7 down the left column, 4 to 6 and 8 down
// the right, as the pattern's bits number them.
// At half resolution a dot stands for a block of 2 x 2 pixels, shown when any of them is set.
bool dotSet(const ScreenModel& screen, int x, int y, int scale) {
    for (int py = y * scale; py < (y + 1) * scale; ++py) {
        for (int px = x * scale; px < (x + 1) * scale; ++px)
            if (screen.pixel(px, py)) return true;
    }
    return false;
}

char32_t braillePattern(const ScreenModel& screen, int cellX, int cellY, int scale) {
    static constexpr std::array<std::array<unsigned, PixelsPerCellAcross>, PixelsPerCellDown>
        DotBits = {{{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}}};
    unsigned bits = 0;
    for (int dy = 0; dy < PixelsPerCellDown; ++dy) {
        for (int dx = 0; dx < PixelsPerCellAcross; ++dx) {
            if (dotSet(screen, cellX * PixelsPerCellAcross + dx, cellY * PixelsPerCellDown + dy,
                       scale))
                bits |= DotBits[static_cast<size_t>(dy)][static_cast<size_t>(dx)];
        }
    }
    // An empty cell is a blank: some fonts draw the empty pattern as faint dots.
    return bits == 0 ? U' ' : BlankBraille + bits;
}

void drawPixels(const ScreenModel& screen, const Layout& layout, short pair) {
    int scale = layout.halfResolution ? 2 : 1;
    for (int y = 0; y < layout.rows; ++y) {
        for (int x = 0; x < layout.columns; ++x)
            putGlyph(layout.top + y, layout.left + x, braillePattern(screen, x, y, scale), pair);
    }
}

// Where a text cell of graphics mode begins, in braille cells: at half resolution a text cell
// is one and a half braille cells wide and one high.
int textColumnOver(const Layout& layout, int column) {
    return layout.halfResolution ? (column - 1) * BrailleColumnsPerTextCell / 2
                                 : (column - 1) * BrailleColumnsPerTextCell;
}
int textRowOver(const Layout& layout, int row) {
    return layout.halfResolution ? (row - 1) * BrailleRowsPerTextCell / 2
                                 : (row - 1) * BrailleRowsPerTextCell;
}

// A character written in graphics mode paints its whole 6 x 8 pixel cell on the palmtop, so
// its glyph goes in the cell's first braille cell and the rest of the cell is blanked.
void drawTextOverPixels(const ScreenModel& screen, const Layout& layout, short pair) {
    for (int row = 1; row <= ScreenModel::Rows; ++row) {
        for (int column = 1; column <= ScreenModel::Columns; ++column) {
            char32_t glyph = cp437Glyph(screen.cell(column, row));
            if (glyph == U' ') continue;
            int top = layout.top + textRowOver(layout, row);
            int left = layout.left + textColumnOver(layout, column);
            if (!layout.halfResolution) {
                for (int dy = 0; dy < BrailleRowsPerTextCell; ++dy) {
                    for (int dx = 0; dx < BrailleColumnsPerTextCell; ++dx)
                        putGlyph(top + dy, left + dx, U' ', pair);
                }
            }
            putGlyph(top, left, glyph, pair);
        }
    }
}

void placeCursor(const ScreenModel& screen, const Layout& layout) {
    int column = screen.cursorColumn() - 1;
    int row = screen.cursorRow() - 1;
    if (screen.inGraphicsMode()) {
        column = textColumnOver(layout, column + 1);
        row = textRowOver(layout, row + 1);
    }
    wmove(stdscr, layout.top + row, layout.left + column);
}

// ----- The transcript pane -----

// The transcript's lines, each a line of code points; the last is the one still being written.
using TranscriptLines = std::deque<std::u32string>;

void appendTranscript(TranscriptLines& lines, std::string_view utf8) {
    if (lines.empty()) lines.emplace_back();
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<uint8_t>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<size_t>(k) < utf8.size(); ++k)
            point = (point << 6) | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(length);
        if (point == U'\n') {
            lines.emplace_back();
            if (lines.size() > static_cast<size_t>(TranscriptLinesKept)) lines.pop_front();
        } else {
            lines.back() += point;
        }
    }
}

// The newest rows that fit, long lines wrapped at the pane's width; scrollBack rows up from the
// newest, at most as far as the oldest.
void drawTranscript(const TranscriptLines& lines, int& scrollBack, const Layout& layout) {
    if (layout.paneColumns == 0) return;
    drawFrame(layout.paneTop, layout.paneLeft, layout.paneRows, layout.paneColumns, NoPair,
              scrollBack > 0 ? "Transcript (scrolled back)" : "Transcript");
    auto width = static_cast<size_t>(layout.paneColumns - 2 * FrameWidth);
    int height = layout.paneRows - 2 * FrameWidth;
    // The wheel turned on at the newest line finds nothing newer.
    scrollBack = std::max(scrollBack, 0);
    // One row more than are shown, for the last line may be one that takes none.
    auto wanted = static_cast<size_t>(height + scrollBack + 1);
    std::vector<std::u32string_view> rows;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::vector<std::u32string_view> pieces;
        std::u32string_view text(*line);
        do {
            pieces.push_back(text.substr(0, width));
            text.remove_prefix(std::min(width, text.size()));
        } while (!text.empty());
        rows.insert(rows.end(), pieces.rbegin(), pieces.rend());
        if (rows.size() >= wanted) break;
    }
    // The last line is empty while the program has just ended one: it takes no row.
    if (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
    scrollBack = std::min(scrollBack, std::max(0, static_cast<int>(rows.size()) - height));
    for (int y = 0; y < height; ++y) {
        size_t index = static_cast<size_t>(scrollBack + height - 1 - y);
        if (index >= rows.size()) continue;
        int x = layout.paneLeft + FrameWidth;
        for (char32_t point : rows[index])
            putGlyph(layout.paneTop + FrameWidth + y, x++, point, NoPair);
    }
}

// ----- Boxes and the status line -----

// The box text in lines that fit the screen; the palmtop's boxes hold one line, but a long
// message would not fit the terminal's frame beside its padding.
std::vector<std::string_view> boxLines(std::string_view text, int width) {
    std::vector<std::string_view> lines;
    auto step = static_cast<size_t>(width);
    for (size_t start = 0; start < text.size(); start += step)
        lines.push_back(text.substr(start, step));
    if (lines.empty()) lines.emplace_back();
    return lines;
}

void drawBox(const Box& box, const Layout& layout, short pair) {
    int widest = layout.columns - 2 * (FrameWidth + BoxPadding);
    int textWidth = std::min(widest, static_cast<int>(box.text.size()));
    int titleWidth = box.title.empty() ? 0 : static_cast<int>(box.title.size()) + 2;
    int inner = std::min(widest, std::max(textWidth, titleWidth));
    std::vector<std::string_view> lines = boxLines(box.text, std::max(inner, 1));
    int width = inner + 2 * (FrameWidth + BoxPadding);
    int height = static_cast<int>(lines.size()) + 2 * FrameWidth;
    int top = layout.top + std::max(0, (layout.rows - height) / 2);
    int left = layout.left + (layout.columns - width) / 2;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            putGlyph(y, x, U' ', pair);
    }
    drawFrame(top, left, height, width, pair, box.title);
    for (size_t i = 0; i < lines.size(); ++i) {
        putBytes(top + FrameWidth + static_cast<int>(i), left + FrameWidth + BoxPadding, lines[i],
                 inner, pair);
    }
}

// Under the frame: how to quit, and the error of a message box, which a long message or a
// small screen might otherwise hide.
// The keys that matter, then the last error until the next key (with the file and line it came
// from while a file loads), or else the hint given at start.
void drawStatusLine(const std::string& message, const Layout& layout) {
    int y = layout.top + layout.rows + FrameWidth;
    int x = layout.left - FrameWidth;
    // One column short of the terminal's edge: curses cannot write its last cell cleanly.
    int width = getmaxx(stdscr) - x - 1;
    std::string line = QuitHint;
    if (!message.empty()) {
        line += "    ";
        line += message;
    }
    putBytes(y, x, line, width, NoPair);
}

// Words of the notice in lines of the terminal's width, so that even a very narrow terminal
// shows all of it.
std::vector<std::string> wrapWords(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void drawTooSmallNotice(const Layout& layout) {
    int width = getmaxx(stdscr) - 1;
    int height = getmaxy(stdscr);
    std::string notice = "Terminal too small for the palmtop screen: needs " +
                         std::to_string(layout.neededColumns) + " x " +
                         std::to_string(layout.neededRows) + ". " + QuitHint;
    std::vector<std::string> lines = wrapWords(notice, width);
    int y = 0;
    for (const std::string& line : lines) {
        if (y >= height) break;
        mvwaddnstr(stdscr, y++, 0, line.c_str(), width);
    }
}

// ----- Terminals that cannot show the screen -----

// A terminal that cannot move its cursor (such as "dumb") would only pile frame upon frame.
bool canPlaceCursor() {
    char* cursorAddress = tigetstr("cup");
    return cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
}

[[noreturn]] void refuseTerminal(const char* reason) {
    const char* type = std::getenv("TERM");
    throw TerminalUnavailable(std::string("the terminal type \"") + (type ? type : "") + "\" " +
                              reason + ", so the palmtop screen cannot be shown there");
}

} // namespace

// ----- The front end -----

struct TerminalFrontEnd::State {
    SCREEN* terminal = nullptr;
    short lcdPair = NoPair;
    // The second byte of a key that DOS delivers as two.
    std::optional<uint8_t> pendingScanCode;
    Clock::time_point lastDraw{};
    // Whether the screen has changed since the last picture.
    bool undrawn = false;
    std::string lastError;
    std::string hint;
    TranscriptLines transcript;
    int scrollBack = 0;
    // When the last key was read, and whether the status line says that a program runs.
    Clock::time_point lastKey = Clock::now();
    bool runningNotice = false;
    KeypadCodes keypadCodes;

    void draw(const ScreenModel& screen, const Box* box);
};

// The whole picture is built in the window and sent in one update, so the terminal never shows
// a half-drawn screen.
void TerminalFrontEnd::State::draw(const ScreenModel& screen, const Box* box) {
    werase(stdscr);
    Layout layout = layoutFor(screen);
    if (!layout.fits) {
        drawTooSmallNotice(layout);
    } else {
        drawFrame(layout.top - FrameWidth, layout.left - FrameWidth, layout.rows + 2 * FrameWidth,
                  layout.columns + 2 * FrameWidth, NoPair);
        if (screen.inGraphicsMode()) {
            drawPixels(screen, layout, lcdPair);
            drawTextOverPixels(screen, layout, lcdPair);
        } else {
            drawTextCells(screen, layout, lcdPair);
        }
        if (box) drawBox(*box, layout, lcdPair);
        drawTranscript(transcript, scrollBack, layout);
        // Everything that holds at once: that a step runs, that graphics are at half resolution,
        // and the last message (cut first where the line is short); else the hint.
        std::string message;
        auto add = [&message](const std::string& text) {
            if (text.empty()) return;
            if (!message.empty()) message += "    ";
            message += text;
        };
        if (runningNotice) add(RunningNotice);
        if (layout.halfResolution)
            add("Graphics at half resolution (full: " +
                std::to_string(BrailleColumns + 2 * FrameWidth) + " x " +
                std::to_string(BrailleRows + 2 * FrameWidth + StatusRows) + ")");
        add(lastError);
        if (message.empty()) message = hint;
        drawStatusLine(message, layout);
        placeCursor(screen, layout);
    }
    wnoutrefresh(stdscr);
    doupdate();
    lastDraw = Clock::now();
    undrawn = false;
}

TerminalFrontEnd::TerminalFrontEnd(void (*onInterrupt)(), void (*onAttention)())
    : state_(std::make_unique<State>()) {
    std::setlocale(LC_ALL, "");
    // The terminal's locale is for its characters only: numbers are read and written as on the
    // palmtop, with a decimal point, whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    installRestoringHandlers();
    interruptRunningStep = onInterrupt;
    installRestartingHandler(SIGINT, interruptHandler);
    askForAttention = onAttention;
    installRestartingHandler(SIGALRM, attentionHandler);
    setResizeSignal(SIG_BLOCK);
    state_->terminal = newterm(nullptr, stdout, stdin);
    if (!state_->terminal) refuseTerminal("is unknown");
    cursesActive = 1;
    if (!canPlaceCursor()) {
        restoreTerminal();
        delscreen(state_->terminal);
        refuseTerminal("cannot place the cursor");
    }
    // Until the first key is awaited a program runs (the file of the command line): Ctrl-C
    // interrupts it. Waiting for a key, the terminal is raw (see nextKey).
    cbreak();
    noecho();
    nonl();
    keepControlKeysForTheProgram();
    keypad(stdscr, TRUE);
    state_->keypadCodes = keypadCodesOfTerminal();
    wtimeout(stdscr, KeyWaitMilliseconds);
    set_escdelay(EscapeDelayMilliseconds);
    // The mouse wheel scrolls the transcript back.
    mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    setAttentionTimer(true);
    state_->lcdPair = setUpLcdColours();
}

TerminalFrontEnd::~TerminalFrontEnd() {
    setAttentionTimer(false);
    restoreTerminal();
    delscreen(state_->terminal);
}

std::optional<uint8_t> TerminalFrontEnd::nextKey(const ScreenModel& screen, const Box* box) {
    if (state_->pendingScanCode) {
        uint8_t scanCode = *state_->pendingScanCode;
        state_->pendingScanCode.reset();
        return scanCode;
    }
    setAttentionTimer(false);
    state_->runningNotice = false;
    setResizeSignal(SIG_UNBLOCK);
    state_->draw(screen, box);
    // Raw while waiting, so that Ctrl-C, Ctrl-Z and Ctrl-S reach the interpreter as keys; back
    // to Ctrl-C as an interrupt once the key is there and the program runs on.
    raw();
    struct RunningAgain {
        ~RunningAgain() { cbreak(); }
    } runningAgain;
    int failures = 0;
    while (failures < FailuresWhenInputHasEnded) {
        wint_t input = 0;
        errno = 0;
        int kind = wget_wch(stdscr, &input);
        if (kind == ERR) {
            if (endingCode() != 0) return std::nullopt;
            // A wait that ended without a key is no failure; a read that failed or a terminal
            // that has hung up is.
            if (errno != 0 || terminalHasHungUp()) ++failures;
            continue;
        }
        failures = 0;
        if (kind == KEY_CODE_YES && input == KEY_RESIZE) {
            state_->draw(screen, box);
            continue;
        }
        if (kind == KEY_CODE_YES && input == KEY_MOUSE) {
            MEVENT event{};
            if (getmouse(&event) == OK) {
                if (event.bstate & BUTTON4_PRESSED) state_->scrollBack += WheelLines;
                if (event.bstate & BUTTON5_PRESSED) state_->scrollBack -= WheelLines;
                state_->draw(screen, box);
            }
            continue;
        }
        // The sequences that a terminal sends for a key or an Alt combination begin with the
        // Escape character, the rest following at once; curses has waited for a known one
        // already, so what follows now is one it does not know, or an Alt combination.
        std::optional<DosKey> key;
        if (kind == OK && input == EscapeCharacter) {
            AfterEscape after = readAfterEscape();
            key = after.sequence ? after.key : dosKeyForCharacter(input);
        } else {
            key = kind == KEY_CODE_YES ? dosKeyForKeyCode(input, state_->keypadCodes)
                                       : dosKeyForCharacter(input);
        }
        if (!key) continue;
        state_->lastError.clear();
        state_->hint.clear();
        state_->pendingScanCode = key->scanCode;
        state_->lastKey = Clock::now();
        setAttentionTimer(true);
        return key->code;
    }
    return std::nullopt;
}

// The timer's calls while a program runs: the running notice once a second has passed, a
// change that came too soon after the last picture to be drawn then, and a resize, which curses
// hears of only while it waits for a key.
void TerminalFrontEnd::running(const ScreenModel& screen, const Box* box) {
    bool redraw = state_->undrawn;
    if (!state_->runningNotice && Clock::now() - state_->lastKey >= RunningNoticeAfter) {
        state_->runningNotice = true;
        redraw = true;
    }
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
        redraw = true;
    }
    if (redraw) state_->draw(screen, box);
}

void TerminalFrontEnd::transcriptWritten(std::string_view text) {
    appendTranscript(state_->transcript, text);
    // The pane follows the newest line.
    state_->scrollBack = 0;
}

// The box is drawn with the screen; the status line keeps the message until the next key. The
// box has been drawn by now, so the line gains the message at the next picture, which a step
// that runs on has drawn at the timer's next tick.
void TerminalFrontEnd::messageBoxShown(const Box& box) {
    state_->lastError =
        box.origin.empty() ? box.text : hostTextAsBytes(box.origin) + ": " + box.text;
    state_->undrawn = true;
}

void TerminalFrontEnd::setHint(std::string hint) {
    state_->hint = std::move(hint);
}

void TerminalFrontEnd::screenChanged(const ScreenModel& screen, const Box* box) {
    if (Clock::now() - state_->lastDraw < FrameInterval) {
        state_->undrawn = true;
        return;
    }
    state_->draw(screen, box);
}

void TerminalFrontEnd::suspend() {
    def_prog_mode();
    restoreTerminal();
}

// Everything is sent again: the program that ran may have left anything on the terminal. A
// resize meanwhile is noticed by this update and arrives as KEY_RESIZE, which redraws.
void TerminalFrontEnd::resume() {
    reset_prog_mode();
    cursesActive = 1;
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

} // namespace velk
