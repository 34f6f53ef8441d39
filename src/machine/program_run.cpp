// Program runs with posix_spawn: the path and the split command line, never a shell.
#include "machine/program_run.hpp"

#include <cerrno>

#include <spawn.h>
#include <sys/wait.h>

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

void runHostProgram(std::string_view path, std::string_view commandLine) {
    std::string program(path);
    std::vector<std::string> arguments = splitCommandLine(commandLine);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace velk
