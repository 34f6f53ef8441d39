// The host's limits: how deep executions, data and literals nest, and the one exception that
// abandons a step when a limit is met.
#pragma once

#include <csignal>
#include <cstdint>

namespace velk {

// Thrown only where a limit of the host abandons the rest of a step; caught once, by the main
// loop, which reports the message and reads the next token. Everything the step had made and
// not stored is freed on the way out, so the data stack and the dictionary stay whole.
struct StepAbandoned {
    const char* message;
};

// A level is one execution of a Vector or of a Definition in progress; a vector nested this
// deep is still copied, compared, saved and freed.
constexpr int ExecutionLimit = 10000;
constexpr int LiteralLimit = 1000;

// The heaps that an interpreter may be given, in bytes.
constexpr uint32_t SmallestHeap = 2000;
constexpr uint32_t LargestHeap = 1073741824;

constexpr const char* NestingTooDeep = "Nesting too deep";
constexpr const char* OutOfMemory = "Out of memory";
constexpr const char* Interrupted = "Interrupted";

// A request from outside the running program to abandon the step that runs: Ctrl-C in the
// terminal; or one for the machine's attention while it runs, so that a front end can tell the
// user that it is running. They come from signal handlers, which can only set flags; the
// interpreter looks at them where its runs begin and loop.
class Interruption {
  public:
    static void request() { requested = 1; }
    static void askForAttention() { attention = 1; }
    static bool anyPending() {
        if (poll && --untilPoll == 0) {
            untilPoll = PollInterval;
            poll();
        }
        return requested != 0 || attention != 0;
    }
    // A host without signals (a browser, whose interpreter runs in a worker that nothing can
    // interrupt) is asked instead, every PollInterval looks, whether to make a request. The
    // interpreter looks every 64 checks, so the host is asked every 4096.
    static void setPoll(void (*hostPoll)()) {
        poll = hostPoll;
        untilPoll = PollInterval;
    }
    // Whether a request is pending; clears it.
    static bool take() {
        if (!requested) return false;
        requested = 0;
        return true;
    }
    // A request that came while no step could be interrupted (the machine waited for a key, or
    // another program ran and had the Ctrl-C) is none for the steps that follow.
    static void dismiss() { requested = 0; }
    static bool takeAttention() {
        if (!attention) return false;
        attention = 0;
        return true;
    }

  private:
    static inline volatile std::sig_atomic_t requested = 0;
    static inline volatile std::sig_atomic_t attention = 0;
    static constexpr unsigned PollInterval = 64;
    static inline void (*poll)() = nullptr;
    static inline unsigned untilPoll = 0;
};

} // namespace velk
