// The handlers of the primitive table, one per primitive (the operators share two).
#pragma once

#include <cstdint>

namespace velk {

// Definitions, stack, control and the display switch.
void Store(uint8_t);
void Clear(uint8_t);
void Drop(uint8_t);
void Swap(uint8_t);
void NextToken(uint8_t);
void IfElse(uint8_t);
void Until(uint8_t);
void Words(uint8_t);
void Dup(uint8_t);
void Fail(uint8_t);
void SetDisplay(uint8_t);
void PutAt(uint8_t);
void Depth(uint8_t);
void Execute(uint8_t);
void StackToVector(uint8_t);

// Files, screen and system.
void Load(uint8_t);
void SaveDefinitions(uint8_t);
void Print(uint8_t);
void Key(uint8_t);
void Banner(uint8_t);
void GraphicsMode(uint8_t);
void TextScreen(uint8_t);
void Line(uint8_t);
void Plot(uint8_t);
void At(uint8_t);
void Call16(uint8_t);
void Call17(uint8_t);
void Call2D(uint8_t);
void Exec(uint8_t);
void EndLoad(uint8_t);
void OpenOutput(uint8_t);
void CloseOutput(uint8_t);

// The operator primitives; the argument is the operator code.
void BinaryOperator(uint8_t code);
void UnaryOperator(uint8_t code);

// The line of the Line primitive, plotted point by point in 16-bit arithmetic.
void DrawLine(int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

} // namespace velk
