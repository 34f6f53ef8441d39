// HostProcess: what the interpreter's process takes from the host it runs on: its standard
// descriptors and the signals that the host sends it.
#pragma once

#include <csignal>

namespace velk {

// Standard input, output and error that are closed at start are opened on /dev/null, so that
// no file that the program opens later takes one of their numbers and receives what was meant
// for them. Called before anything else is opened but the files of the command line, which are
// made above the standard descriptors (createAboveStandardFiles). Returns whether standard
// output was one of them: what is asked to go there then cannot be written.
bool openClosedStandardFiles();

// A broken pipe or a file grown past the host's size limit is a write that fails, as a full disk
// is: the output file stops taking text, a save fails and keeps the old file, and the session
// goes on. Without this, SIGPIPE and SIGXFSZ would end the program.
void ignoreFailedWriteSignals();

// SIGTERM and SIGHUP (and SIGINT, when interruptEnds) end the program as the end of its input
// does: an open output file is completed and a save in progress is abandoned. The handler only
// records the signal, asks for the machine's attention so that a running step notices it, and
// wakes a wait for keys. A signal that was ignored when the program started stays ignored.
void installEndingSignals(bool interruptEnds, void (*askForAttention)());

// The exit code of the signal that ends the program, 128 plus its number; 0 while none came.
int endingCode();

// A descriptor that becomes readable once an ending signal has come, for a wait for keys to
// watch beside its input; -1 when no ending signals were installed.
int endingWakeup();

// The signals that this process ignores but a program that it runs must find as the host gave
// them: a program run gets their default actions back.
const sigset_t& signalsIgnoredHere();

} // namespace velk
