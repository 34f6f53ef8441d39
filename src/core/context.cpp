// Context: messages into the message box.
#include "core/context.hpp"

#include "core/short_string.hpp"

namespace velk {

void Context::ReportError(std::string_view message) {
    Text shown("Error: ");
    shown.append(Text(message).view());
    machine_.ShowMessageBox(shown.view(), BoxA, BoxB);
}

void Context::ReportUnknown(std::string_view token) {
    Text message("Unknown ");
    message.append(Text(token).view());
    ReportError(message.view());
}

void Context::lookAtInterruptions() {
    if (budget_ != 0) {
        unsigned long counted = checksLeft_ < ChecksBetweenLooks ? checksLeft_ : ChecksBetweenLooks;
        checksLeft_ -= counted;
        if (checksLeft_ == 0) {
            // Every later check of the step interrupts it too, until the next step.
            checksToLook_ = 1;
            throw StepAbandoned{Interrupted};
        }
    }
    scheduleLook();
    if (Interruption::anyPending()) {
        if (Interruption::take()) throw StepAbandoned{Interrupted};
        if (Interruption::takeAttention()) machine_.Attend();
    }
}

} // namespace velk
