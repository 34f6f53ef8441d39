// The page's files, given to the interpreter before it starts.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// A file of the page's own, kept in the browser.
void putPageFile(std::string name, std::string bytes);
// A file that comes with the page (the prelude), which cannot be written; bytes must outlive
// the interpreter.
void putBuiltInFile(std::string name, std::string_view bytes);

} // namespace velk
