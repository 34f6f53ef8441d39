// velk: parses the command line and hands over to the emulated machine and the interpreter.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "core/interpreter.hpp"
#include "core/resources.hpp"
#include "machine/emulated_portfolio.hpp"
#include "machine/headless_front_end.hpp"
#include "machine/large_stack.hpp"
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
    std::cerr << "velk: " << message << " (see velk --help)\n";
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
            std::cerr << "velk: " << unavailable.what() << "; running headless\n";
            terminal = false;
        }
    }
    if (!frontEnd) frontEnd = std::make_unique<velk::HeadlessFrontEnd>(options.strict);
    velk::EmulatedPortfolio machine(*frontEnd, settings);
    int code = velk::runOnLargeStack([&] {
        velk::Interpreter interpreter(machine, options.arguments);
        return interpreter.run();
    });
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
        std::cerr << "velk: cannot write the PNG image " << options.png << ": " << reason << "\n";
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"VELK, the stack language of the Atari Portfolio, on an emulated palmtop.\n"
                 "FILE is a source file loaded at start-up; options come before it.",
                 "velk"};
    app.add_flag("--headless", options.headless,
                 "no terminal user interface, even when standard input is a terminal");
    app.add_flag("--screen", options.screen,
                 "headless: when the program ends, write the final screen to standard output");
    app.add_option("--trace", options.trace, "write one line per machine service call to FILE")
        ->type_name("FILE");
    app.add_option("--png", options.png, "when the program ends, write the screen as a PNG image")
        ->type_name("FILE");
    app.add_flag("--strict", options.strict,
                 "headless: the first error box ends the program with exit code 1");
    app.add_option("--heap", options.heap, "the heap budget in bytes (default 7008)")
        ->type_name("BYTES")
        ->check(CLI::Range(uint32_t{2000}, uint32_t{1073741824}));
    app.add_option("--machine", options.machine,
                   "the emulated machine: portfolio, or pc (no Portfolio BIOS extension)")
        ->check(CLI::IsMember({"portfolio", "pc"}));
    app.set_version_flag("--version", std::string("velk ") + VELK_VERSION);
    // Options come before FILE: parsing stops at the first parameter that is not an option.
    app.prefix_command();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return badCommandLine(error.what());
    }
    std::vector<std::string> rest = app.remaining();
    if (!rest.empty() && rest.front() == "--") {
        rest.erase(rest.begin());
    } else if (!rest.empty() && rest.front().size() > 1 && rest.front()[0] == '-') {
        return badCommandLine("unknown option " + rest.front());
    }
    options.arguments = std::move(rest);
    return runInterpreter(options);
}
