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

} // namespace velk
