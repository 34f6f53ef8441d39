// HostProcess: the standard descriptors made safe, the failed-write signals ignored and the
// ending signals recorded.
#include "machine/host_process.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velk {

namespace {

constexpr int ExitCodeOfSignal = 128;

volatile std::sig_atomic_t endingSignal = 0;
// The end of the pipe that a wait for keys watches, which an ending signal writes a byte into.
int wakeupRead = -1;

sigset_t ignoredHere = [] {
    sigset_t none;
    sigemptyset(&none);
    return none;
}();

// The WebAssembly build, which receives no signals, has no handler nor what it uses.
#ifndef __EMSCRIPTEN__
void (*attention)() = nullptr;
int wakeupWrite = -1; // the pipe's other end

void endingHandler(int signal) {
    if (endingSignal == 0) endingSignal = signal;
    if (attention) attention();
    int saved = errno;
    if (wakeupWrite >= 0) {
        // A full pipe already holds a byte to wake the wait.
        ssize_t written = ::write(wakeupWrite, "", 1);
        static_cast<void>(written);
    }
    errno = saved;
}
#endif

} // namespace

bool openClosedStandardFiles() {
    bool outputClosed = false;
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        if (descriptor == STDOUT_FILENO) outputClosed = true;
        // The lowest free number is the one that is closed: the lower ones are open by now. Not
        // closed on exec: a program run inherits it as its own standard file.
        int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != descriptor && opened >= 0) ::close(opened);
    }
    return outputClosed;
}

void ignoreFailedWriteSignals() {
    for (int signal : {SIGPIPE, SIGXFSZ}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_DFL) continue;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(signal, &ignore, nullptr);
        sigaddset(&ignoredHere, signal);
    }
}

void installEndingSignals(bool interruptEnds, void (*askForAttention)()) {
#ifdef __EMSCRIPTEN__
    // The WebAssembly build under node receives no signals, and its pipes cannot be polled:
    // the end of the input is all that ends it.
    (void)interruptEnds;
    (void)askForAttention;
#else
    attention = askForAttention;
    if (wakeupRead < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeupRead = ends[0];
            wakeupWrite = ends[1];
        }
    }
    std::array<int, 3> ending = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction action {};
    action.sa_handler = endingHandler;
    sigemptyset(&action.sa_mask);
    for (int signal : ending)
        sigaddset(&action.sa_mask, signal);
    // Interrupted reads and writes go on: a wait for keys is woken through the pipe instead, and
    // no text of the output file is lost to an interrupted write.
    action.sa_flags = SA_RESTART;
    for (int signal : ending) {
        if (signal == SIGINT && !interruptEnds) continue;
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A user who started the program with nohup, say, has chosen that it goes on.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
#endif
}

int endingCode() {
    return endingSignal == 0 ? 0 : ExitCodeOfSignal + endingSignal;
}

int endingWakeup() {
    return wakeupRead;
}

const sigset_t& signalsIgnoredHere() {
    return ignoredHere;
}

} // namespace velk
