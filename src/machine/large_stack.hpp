// Running the interpreter on a call stack deep enough for its nesting limits.
#pragma once

#include <functional>

namespace velk {

// Runs work on a thread whose stack holds 10000 nested executions in every build (sanitizers
// make frames several times larger), and waits for it. Returns work's result.
int runOnLargeStack(const std::function<int()>& work);

} // namespace velk
