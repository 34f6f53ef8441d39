// Program runs with posix_spawn: the path and the split command line, never a shell.
#include "machine/program_run.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine/host_files.hpp"
#include "machine/host_process.hpp"

extern char** environ;

namespace velk {

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < commandLine.size()) {
        size_t end = commandLine.find(' ', start);
        if (end == std::string_view::npos) end = commandLine.size();
        if (end > start) arguments.emplace_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

namespace {

// The program starts with the signals as the host gave them to the interpreter: those that the
// interpreter ignores back at their default actions, none blocked.
class SpawnSettings {
  public:
    explicit SpawnSettings(ProgramInput input) {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &signalsIgnoredHere());
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions_);
        if (input == ProgramInput::NullDevice)
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

} // namespace

void runHostProgram(std::string_view path, std::string_view commandLine, ProgramInput input) {
    // A path or an argument with a NUL in it cannot be handed over as written: no program runs.
    if (!nameTheHostCanTake(path) || !nameTheHostCanTake(commandLine)) return;
    std::string program(path);
    std::vector<std::string> arguments = splitCommandLine(commandLine);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // What the interpreter has written so far comes before what the program writes.
    std::fflush(nullptr);
    SpawnSettings settings(input);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(),
                      argv.data(), environ) != 0)
        return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace velk
