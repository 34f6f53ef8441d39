// Running another program on the host, as DOS EXEC runs one on the palmtop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// The command line split at blanks into its arguments, with no other interpretation.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// What the program run reads as its standard input: the interpreter's own, or nothing, when the
// interpreter's keys come from it and belong to the interpreter.
enum class ProgramInput { Inherited, NullDevice };

// Runs the program that path names (no shell, no search path, no extension added) and waits for
// it. A program that cannot be run is not reported, nor one whose path or arguments hold a NUL,
// which the host cannot be handed; its exit status is not read. It inherits no
// file of the interpreter's but the standard ones, and the signals as the host gave them.
void runHostProgram(std::string_view path, std::string_view commandLine, ProgramInput input);

} // namespace velk
