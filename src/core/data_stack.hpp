// DataStack: the one data stack, a Vector that reports "Stack Underflow" and draws itself.
#pragma once

#include "values/vector.hpp"

namespace velk {

class DataStack : public Vector {
  public:
    // The data stack is one of the long-lived objects, which cost the heap nothing.
    DataStack() : Vector(Uncharged{}) {}

    // The top five values on rows 5 up to 1, right-justified, and the rule line on row 6.
    void show(int width) const override;
    void reportEmpty() const override;
};

} // namespace velk
