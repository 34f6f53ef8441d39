// velk: parses the command line and hands over to the emulated machine and the interpreter.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <getopt.h>
#include <unistd.h>

#include "core/interpreter.hpp"
#include "core/limits.hpp"
#include "machine/emulated_portfolio.hpp"
#include "machine/headless_front_end.hpp"
#include "machine/screen_image.hpp"
#include "machine/terminal_front_end.hpp"

namespace {

constexpr int BadCommandLine = 2;

struct Options {
    bool headless = false;
    bool screen = false;
    bool strict = false;
    std::string trace;
    std::string png;
    uint32_t heap = velk::HeapModel::PalmtopSize;
    std::string machine = "portfolio";
    std::vector<std::string> arguments; // FILE and whatever follows it
};

int badCommandLine(const std::string& message) {
    std::fprintf(stderr, "velk: %s (see velk --help)\n", message.c_str());
    return BadCommandLine;
}

// The standard vocabulary for the hint of a session started without a file: the installed one,
// else the one beside the sources of this build.
std::string preludePath() {
    for (const char* path : {VELK_INSTALLED_PRELUDE, VELK_SOURCE_PRELUDE})
        if (::access(path, R_OK) == 0) return path;
    return "prelude.vlk";
}

int runInterpreter(const Options& options) {
    bool terminal = !options.headless && ::isatty(0) && ::isatty(1);
    velk::MachineSettings settings;
    settings.portfolio = options.machine == "portfolio";
    settings.heapBytes = options.heap;
    // On a machine without the BIOS extension the interpreter refuses to start before it calls
    // any traced service, and writes nothing but its message: no trace file is made.
    if (!options.trace.empty() && settings.portfolio) {
        settings.trace = std::fopen(options.trace.c_str(), "w");
        if (!settings.trace) return badCommandLine("cannot write the trace file " + options.trace);
    }
    std::unique_ptr<velk::FrontEnd> frontEnd;
    if (terminal && settings.portfolio) {
        try {
            auto terminalFrontEnd =
                std::make_unique<velk::TerminalFrontEnd>(&velk::Interruption::request);
            if (options.arguments.empty())
                terminalFrontEnd->setHint("No file loaded. For the standard words: velk " +
                                          preludePath());
            frontEnd = std::move(terminalFrontEnd);
        } catch (const velk::TerminalUnavailable& unavailable) {
            std::fprintf(stderr, "velk: %s; running headless\n", unavailable.what());
            terminal = false;
        }
    }
    if (!frontEnd) frontEnd = std::make_unique<velk::HeadlessFrontEnd>(options.strict);
    velk::EmulatedPortfolio machine(*frontEnd, settings);
    int code;
    {
        velk::Interpreter interpreter(machine, options.arguments);
        code = interpreter.run();
    }
    frontEnd.reset(); // the terminal is given back before anything more is written
    bool refused = code == velk::Interpreter::PlatformRefused;
    if (options.screen && !terminal && !refused) {
        std::string dump = machine.screen().dump();
        std::fwrite(dump.data(), 1, dump.size(), stdout);
    }
    // A refused start writes nothing anywhere. The picture is a by-product of the run, so
    // failing to write it does not change the exit code.
    std::string reason;
    if (!options.png.empty() && !refused &&
        !velk::writeScreenPng(machine.screen(), options.png, reason))
        std::fprintf(stderr, "velk: cannot write the PNG image %s: %s\n", options.png.c_str(),
                     reason.c_str());
    std::fflush(stdout);
    return code;
}

// The command line through the C library's getopt_long, which keeps the C++ streams, and the
// start-up time and memory that they cost, out of the interpreter.
constexpr const char* HelpText =
    "VELK, the stack language of the Atari Portfolio, on an emulated palmtop.\n"
    "FILE is a source file loaded at start-up; options come before it, and -- ends them.\n"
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
    "  --heap BYTES      the heap budget in bytes, 2000 to 1073741824 (default 7008)\n"
    "  --machine NAME    the emulated machine: portfolio, or pc (no Portfolio BIOS extension)\n"
    "  --version         print the version and exit\n";

enum OptionCode { Headless = 256, Screen, Trace, Png, Strict, Heap, MachineName, Version };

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
    Options options;
    const option known[] = {
        {"help", no_argument, nullptr, 'h'},
        {"headless", no_argument, nullptr, Headless},
        {"screen", no_argument, nullptr, Screen},
        {"trace", required_argument, nullptr, Trace},
        {"png", required_argument, nullptr, Png},
        {"strict", no_argument, nullptr, Strict},
        {"heap", required_argument, nullptr, Heap},
        {"machine", required_argument, nullptr, MachineName},
        {"version", no_argument, nullptr, Version},
        {nullptr, 0, nullptr, 0},
    };
    // "+": options come before FILE, so parsing stops at the first parameter that is not one;
    // ":" and opterr: the messages are ours, one line each.
    opterr = 0;
    for (;;) {
        int previous = optind;
        int code = getopt_long(argc, argv, "+:h", known, nullptr);
        if (code == -1) break;
        std::string given = previous < argc ? argv[previous] : "";
        given = given.substr(0, given.find('='));
        switch (code) {
        case 'h': std::fputs(HelpText, stdout); return 0;
        case Version: std::printf("velk %s\n", VELK_VERSION); return 0;
        case Headless: options.headless = true; break;
        case Screen: options.screen = true; break;
        case Strict: options.strict = true; break;
        case Trace: options.trace = optarg; break;
        case Png: options.png = optarg; break;
        case Heap:
            if (!parseHeap(optarg, options.heap))
                return badCommandLine("--heap: " + std::string(optarg) +
                                      " is not a number of bytes from 2000 to 1073741824");
            break;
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
            return badCommandLine("unknown option " + given);
        }
    }
    options.arguments.assign(argv + optind, argv + argc);
    return runInterpreter(options);
}
