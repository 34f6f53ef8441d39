// The interruption flag, set from a signal handler.
#include "core/limits.hpp"

#include <csignal>

namespace velk {

namespace {
volatile std::sig_atomic_t interruptRequested = 0;
}

void Interruption::request() {
    interruptRequested = 1;
}

bool Interruption::take() {
    if (!interruptRequested) return false;
    interruptRequested = 0;
    return true;
}

} // namespace velk
