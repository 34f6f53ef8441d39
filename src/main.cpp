// velk: parses the command line and hands over to the emulated machine and the interpreter.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <getopt.h>
#include <unistd.h>

#include "core/interpreter.hpp"
#include "core/limits.hpp"
#include "machine/cp437.hpp"
#include "machine/emulated_portfolio.hpp"
#include "machine/headless_front_end.hpp"
#include "machine/host_files.hpp"
#include "machine/host_process.hpp"
#include "machine/screen_image.hpp"
#include "machine/terminal_front_end.hpp"

namespace {

constexpr int BadCommandLine = 2;
constexpr int OutputNotWritten = 3;

struct Options {
    bool headless = false;
    bool screen = false;
    bool strict = false;
    bool bare = false;
    bool transcript = false;
    // Given or not: an empty name given is a file that cannot be written, not no file.
    std::optional<std::string> trace;
    std::optional<std::string> png;
    std::optional<uint32_t> heap;
    std::string machine = "portfolio";
    std::vector<std::string> files; // FILE, when given
};

// The messages repeat what the command line gave, whose line ends and other control bytes are
// written in caret notation: each message stays one line.
int badCommandLine(const std::string& message) {
    std::fprintf(stderr, "velk: %s (see velk --help)\n", velk::hostCaretNotation(message).c_str());
    return BadCommandLine;
}

bool readable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

// The folder of the running program.
std::string programFolder() {
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// The standard vocabulary of this velk: beside the sources when it runs from its build tree,
// else in the share/velk of the prefix it is installed in, wherever that was moved.
std::string preludePath() {
    std::string folder = programFolder();
    if (folder == VELK_BUILD_FOLDER && readable(VELK_SOURCE_PRELUDE)) return VELK_SOURCE_PRELUDE;
    std::string installed = folder + "/../share/velk/prelude.vlk";
    if (!folder.empty() && readable(installed)) return installed;
    return VELK_INSTALLED_PRELUDE;
}

// A file's name as a message shows it; an empty one is said to be so.
std::string fileName(const std::string& name) {
    return name.empty() ? "with an empty name" : name;
}

int outputNotWritten(const std::string& what, const std::string& reason) {
    std::fprintf(stderr, "velk: could not write %s: %s\n", velk::hostCaretNotation(what).c_str(),
                 reason.c_str());
    return OutputNotWritten;
}

int runInterpreter(const Options& options) {
    bool terminal = !options.headless && ::isatty(0) && ::isatty(1);
    bool vocabulary = options.files.empty() && !options.bare;
    velk::MachineSettings settings;
    settings.portfolio = options.machine == "portfolio";
    settings.heapBytes =
        options.heap.value_or(vocabulary ? velk::VocabularyHeap : velk::HeapModel::PalmtopSize);
    // The files of the command line are opened before anything runs, so that a path that cannot
    // be written is a bad command line. On a machine without the BIOS extension the interpreter
    // writes nothing but its message: no file is made. They are opened before the standard
    // files closed at start are opened on /dev/null, so that a name for one of those
    // (/dev/stdout with standard output closed) is no file, as it was given.
    std::FILE* png = nullptr;
    if (settings.portfolio) {
        if (options.trace) {
            settings.trace = velk::createAboveStandardFiles(*options.trace);
            if (!settings.trace)
                return badCommandLine("cannot write the trace file " + fileName(*options.trace));
        }
        if (options.png) {
            png = velk::createAboveStandardFiles(*options.png);
            if (!png) {
                if (settings.trace) std::fclose(settings.trace);
                return badCommandLine("cannot write the PNG image " + fileName(*options.png));
            }
        }
    }
    // Standard output closed at start: what goes there is lost.
    bool outputClosed = velk::openClosedStandardFiles();
    std::vector<std::string> arguments = options.files;
    if (vocabulary) arguments.push_back(preludePath());
    std::unique_ptr<velk::FrontEnd> frontEnd;
    // Before the terminal starts, which then leaves SIGTERM to them. In the terminal Ctrl-C
    // interrupts a step; headless, where no key can, SIGINT ends the program as SIGTERM does.
    if (terminal && settings.portfolio) {
        velk::installEndingSignals(false, &velk::Interruption::askForAttention);
        try {
            auto terminalFrontEnd = std::make_unique<velk::TerminalFrontEnd>(
                &velk::Interruption::request, &velk::Interruption::askForAttention);
            // Only the bare start without FILE is the bare palmtop: a FILE brings its own words.
            if (options.bare && options.files.empty())
                terminalFrontEnd->setHint("The bare palmtop: only the word ->. "
                                          "Without --bare velk starts with the standard words");
            frontEnd = std::move(terminalFrontEnd);
        } catch (const velk::TerminalUnavailable& unavailable) {
            std::fprintf(stderr, "velk: %s; running headless\n", unavailable.what());
            terminal = false;
        }
    }
    if (!frontEnd) {
        velk::installEndingSignals(true, &velk::Interruption::askForAttention);
        frontEnd = std::make_unique<velk::HeadlessFrontEnd>(options.strict, options.transcript);
    }
    velk::EmulatedPortfolio machine(*frontEnd, settings);
    int code;
    {
        velk::Interpreter interpreter(machine, arguments);
        code = interpreter.run();
    }
    frontEnd.reset(); // the terminal is given back before anything more is written
    // A refused start writes nothing anywhere.
    if (code == velk::Interpreter::PlatformRefused) return code;
    if (!machine.finishTrace())
        code = outputNotWritten("the trace file " + *options.trace, std::strerror(errno));
    if (options.screen && !terminal) {
        std::string dump = machine.screen().dump();
        if (outputClosed) {
            code = outputNotWritten("the screen", std::strerror(EBADF));
        } else {
            std::fwrite(dump.data(), 1, dump.size(), stdout);
            if (std::fflush(stdout) != 0 || std::ferror(stdout))
                code = outputNotWritten("the screen", std::strerror(errno));
        }
    }
    if (png) {
        std::string reason;
        bool written = velk::writeScreenPng(machine.screen(), png, reason);
        if (!velk::closeCompleted(png) || !written)
            code = outputNotWritten("the PNG image " + *options.png,
                                    reason.empty() ? std::strerror(errno) : reason);
    }
    std::fflush(stdout);
    return code;
}

// The command line through the C library's getopt_long, which keeps the C++ streams, and the
// start-up time and memory that they cost, out of the interpreter.
constexpr const char* HelpText =
    "VELK, the stack language of the Atari Portfolio, on an emulated palmtop.\n"
    "FILE is a source file loaded at start-up; without it the standard vocabulary is loaded, on\n"
    "a heap of 65536 bytes unless --heap is given. Options may come before or after FILE; --\n"
    "ends them.\n"
    "Usage: velk [OPTIONS] [FILE]\n"
    "\n"
    "Options:\n"
    "  -h, --help        print this help message and exit\n"
    "  --headless        no terminal user interface, even when standard input is a terminal\n"
    "  --screen          headless: when the program ends, write the final screen to standard\n"
    "                    output\n"
    "  --trace FILE      write one line per machine service call to FILE\n"
    "  --png FILE        when the program ends, write the screen as a PNG image\n"
    "  --strict          headless: the first error box ends the program with exit code 1\n"
    "  --transcript      headless: the program's screen text also goes to standard output\n"
    "  --bare            start without the standard vocabulary, as the palmtop does\n"
    "  --heap BYTES      the heap budget in bytes, 2000 to 1073741824 (default 7008, or\n"
    "                    65536 with the standard vocabulary)\n"
    "  --machine NAME    the emulated machine: portfolio, or pc (no Portfolio BIOS extension)\n"
    "  --version         print the version and exit\n";

enum OptionCode {
    Headless = 256,
    Screen,
    Trace,
    Png,
    Strict,
    Transcript,
    Bare,
    Heap,
    MachineName,
    Version
};

// A whole decimal number from 2000 to 1 GiB, and nothing else.
bool parseHeap(const char* text, uint32_t& bytes) {
    constexpr unsigned long Least = velk::SmallestHeap, Most = velk::LargestHeap;
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < Least || value > Most) return false;
    bytes = static_cast<uint32_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    velk::ignoreFailedWriteSignals();
    Options options;
    const option known[] = {
        {"help", no_argument, nullptr, 'h'},
        {"headless", no_argument, nullptr, Headless},
        {"screen", no_argument, nullptr, Screen},
        {"trace", required_argument, nullptr, Trace},
        {"png", required_argument, nullptr, Png},
        {"strict", no_argument, nullptr, Strict},
        {"transcript", no_argument, nullptr, Transcript},
        {"bare", no_argument, nullptr, Bare},
        {"heap", required_argument, nullptr, Heap},
        {"machine", required_argument, nullptr, MachineName},
        {"version", no_argument, nullptr, Version},
        {nullptr, 0, nullptr, 0},
    };
    // Options may stand anywhere, as GNU programs take them, until --; "-": an operand comes in
    // its place among them, whatever the environment says (POSIXLY_CORRECT would end the options
    // at the first); ":" and opterr: the messages are ours, one line each.
    opterr = 0;
    for (;;) {
        int code = getopt_long(argc, argv, "-:h", known, nullptr);
        if (code == -1) break;
        if (code == 1) {
            options.files.emplace_back(optarg);
            continue;
        }
        // The option just read, or the one whose value is missing or unwanted.
        std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        given = given.substr(0, given.find('='));
        switch (code) {
        case 'h': std::fputs(HelpText, stdout); return 0;
        case Version: std::printf("velk %s\n", VELK_VERSION); return 0;
        case Headless: options.headless = true; break;
        case Screen: options.screen = true; break;
        case Strict: options.strict = true; break;
        case Transcript: options.transcript = true; break;
        case Bare: options.bare = true; break;
        case Trace: options.trace = optarg; break;
        case Png: options.png = optarg; break;
        case Heap: {
            uint32_t bytes = 0;
            if (!parseHeap(optarg, bytes))
                return badCommandLine("--heap: " + std::string(optarg) +
                                      " is not a number of bytes from 2000 to 1073741824");
            options.heap = bytes;
            break;
        }
        case MachineName:
            options.machine = optarg;
            if (options.machine != "portfolio" && options.machine != "pc")
                return badCommandLine("--machine: " + options.machine + " is not portfolio or pc");
            break;
        case ':': return badCommandLine(given + " needs a value");
        default:
            // getopt_long names the known option that was given a value it does not take.
            if (optopt >= Headless || optopt == 'h')
                return badCommandLine(given + " takes no value");
            // A letter that is no option may stand in a cluster ("-x.vlk"), where the argument
            // read last is not the one that holds it: the letter is named alone.
            if (optopt != 0)
                return badCommandLine("unknown option -" +
                                      std::string(1, static_cast<char>(optopt)));
            return badCommandLine("unknown option " + given);
        }
    }
    // Those after --.
    options.files.insert(options.files.end(), argv + optind, argv + argc);
    if (options.files.size() > 1)
        return badCommandLine("one FILE only: " + options.files[1] + " is a second one");
    return runInterpreter(options);
}
