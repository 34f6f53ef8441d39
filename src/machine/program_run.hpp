// Running another program on the host, as DOS EXEC runs one on the palmtop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// The command line split at blanks into its arguments, with no other interpretation.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Runs the program that path names (no shell, no search path, no extension added) and waits for
// it. A program that cannot be run is not reported; its exit status is not read.
void runHostProgram(std::string_view path, std::string_view commandLine);

} // namespace velk
