// DataStack: the stack display and the underflow report.
#include "core/data_stack.hpp"

#include <algorithm>
#include <string>

#include "core/errors.hpp"
#include "core/interpreter.hpp"
#include "machine/machine.hpp"

namespace velk {

namespace {
constexpr int StackRows = 5;
constexpr int RuleRow = 6;
constexpr char RuleCharacter = '\xC4'; // the box-drawing line of code page 437
} // namespace

void DataStack::show(int width) const {
    Machine& screen = machine();
    screen.TextMode();
    int first = std::max(StackRows + 1 - count(), 1);
    const VectorNode* node = head();
    for (int row = StackRows; row >= first; --row) {
        screen.GotoXY(1, row);
        node->item->show(width - 1);
        node = node->next;
    }
    screen.GotoXY(1, RuleRow);
    screen.WriteScreenText(std::string(static_cast<size_t>(std::max(width, 0)), RuleCharacter));
}

void DataStack::reportEmpty() const {
    ReportError("Stack Underflow");
}

} // namespace velk
