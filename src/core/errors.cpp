// ReportError: messages into the message box.
#include "core/errors.hpp"

#include "core/interpreter.hpp"
#include "core/short_string.hpp"
#include "machine/machine.hpp"

namespace velk {

namespace {
// Equal to Context::BoxA and Context::BoxB: changing one pair alone would make the two ReportError
// functions pass different values to ShowMessageBox.
constexpr int BoxA = 5;
constexpr int BoxB = 2;
} // namespace

void ReportError(std::string_view message) {
    Text shown("Error: ");
    shown.append(Text(message).view());
    machine().ShowMessageBox(shown.view(), BoxA, BoxB);
}

void ReportUnknown(std::string_view token) {
    // ReportError adds its own label, so foo shows as "Error: Unknown foo"; the labels take 15 of
    // the 40 characters, leaving 25 for the token.
    Text message("Unknown ");
    message.append(Text(token).view());
    ReportError(message.view());
}

void ReportNeeds2DVector() {
    ReportError("Needs 2D Vector");
}

void ReportNoSuchFile() {
    ReportError("No such file");
}

} // namespace velk
