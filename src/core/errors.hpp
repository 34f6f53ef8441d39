// ReportError and its companions: the one road of every message to the user.
#pragma once

#include <string_view>

namespace velk {

// Shows "Error: " and the message in the Portfolio message box, cut to the box's 40 characters,
// and returns: nothing is unwound, the caller carries on.
void ReportError(std::string_view message);
void ReportUnknown(std::string_view token);
void ReportNeeds2DVector();
void ReportNoSuchFile();

} // namespace velk
