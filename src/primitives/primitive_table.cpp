// PrimitiveTable: which number is which primitive, written once.
#include "primitives/primitive_table.hpp"

#include <cstddef>

#include "primitives/handlers.hpp"

namespace velk {

// Fills the handler array that dispatch indexes by number: the initialiser places 0 to 31 in
// PrimitiveNumber's order, and the loops fill the operator slots, which are null until then.
PrimitiveTable::PrimitiveTable()
    : handlers_{
          Store, Load,  Clear, Drop,    Swap,          NextToken,  SaveDefinitions, IfElse,
          Until, Words, Print, Dup,     Key,           Banner,     GraphicsMode,    TextScreen,
          Line,  Plot,  At,    Fail,    Call16,        SetDisplay, Call17,          Call2D,
          PutAt, Depth, Exec,  Execute, StackToVector, EndLoad,    OpenOutput,      CloseOutput} {
    // Covers 32 to 40; the bound is exclusive because 41 is the first unary operator.
    for (int n = static_cast<int>(PrimitiveNumber::FirstBinaryOperator);
         n < static_cast<int>(PrimitiveNumber::FirstUnaryOperator); ++n)
        handlers_[static_cast<std::size_t>(n)] = BinaryOperator;
    // Covers 41 to 52, inclusive because LastOperator is itself an operator.
    for (int n = static_cast<int>(PrimitiveNumber::FirstUnaryOperator);
         n <= static_cast<int>(PrimitiveNumber::LastOperator); ++n)
        handlers_[static_cast<std::size_t>(n)] = UnaryOperator;
}

} // namespace velk
