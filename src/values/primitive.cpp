// Primitive: its braced text and its run through the primitive table.
#include "values/primitive.hpp"

#include <string>

#include "core/interpreter.hpp"
#include "primitives/primitive_table.hpp"

namespace velk {

Text Primitive::text() const {
    return "{" + std::to_string(number_) + "}";
}

void Primitive::execute() const {
    primitiveTable().dispatch(number_);
}

} // namespace velk
