// PrimitiveTable: the 53 primitives by number, and their dispatch.
#pragma once

#include <array>
#include <cstdint>

namespace velk {

// The numbers of the primitives; 32 to 52 are the operator primitives, whose number is their
// operator code.
enum class PrimitiveNumber : uint8_t {
    Store = 0,
    Load = 1,
    Clear = 2,
    Drop = 3,
    Swap = 4,
    NextToken = 5,
    SaveDefinitions = 6,
    IfElse = 7,
    Until = 8,
    Words = 9,
    Print = 10,
    Dup = 11,
    Key = 12,
    Banner = 13,
    GraphicsMode = 14,
    TextScreen = 15,
    Line = 16,
    Plot = 17,
    At = 18,
    Fail = 19,
    Call16 = 20,
    SetDisplay = 21,
    Call17 = 22,
    Call2D = 23,
    PutAt = 24,
    Depth = 25,
    Exec = 26,
    Execute = 27,
    StackToVector = 28,
    EndLoad = 29,
    OpenOutput = 30,
    CloseOutput = 31,
    FirstBinaryOperator = 32,
    FirstUnaryOperator = 41,
    LastOperator = 52,
};
constexpr int PrimitiveCount = 53;

using Handler = void (*)(uint8_t number);

class PrimitiveTable {
  public:
    PrimitiveTable();
    // Runs handler n with n as its argument. Every Primitive holds 0 to 52: the reader refuses
    // other numbers, so no check is made here.
    void dispatch(uint8_t n) const { handlers_[n](n); }

  private:
    std::array<Handler, PrimitiveCount> handlers_;
};

} // namespace velk
