// The handlers of the primitives, one per primitive (the operators share two).
#pragma once

#include <cstdint>

#include "primitives/frequent_handlers.hpp"
#include "primitives/runtime.hpp"

namespace velk {

// Definitions, stack, control and the display switch.
void Store(Runtime&, uint8_t);
void Clear(Runtime&, uint8_t);
void NextToken(Runtime&, uint8_t);
void Words(Runtime&, uint8_t);
void Fail(Runtime&, uint8_t);
void SetDisplay(Runtime&, uint8_t);
void PutAt(Runtime&, uint8_t);
void Depth(Runtime&, uint8_t);
void StackToVector(Runtime&, uint8_t);

// Files, screen and system.
void Load(Runtime&, uint8_t);
void SaveDefinitions(Runtime&, uint8_t);
void Print(Runtime&, uint8_t);
void Key(Runtime&, uint8_t);
void Banner(Runtime&, uint8_t);
void GraphicsMode(Runtime&, uint8_t);
void TextScreen(Runtime&, uint8_t);
void Line(Runtime&, uint8_t);
void Plot(Runtime&, uint8_t);
void At(Runtime&, uint8_t);
void Call16(Runtime&, uint8_t);
void Call17(Runtime&, uint8_t);
void Call2D(Runtime&, uint8_t);
void Exec(Runtime&, uint8_t);
void EndLoad(Runtime&, uint8_t);
void OpenOutput(Runtime&, uint8_t);
void CloseOutput(Runtime&, uint8_t);

// The stack's and the control primitives that run most, and the operators (whose argument is
// the operator code), are inline.

// The line of the Line primitive, plotted point by point in 16-bit arithmetic.
void DrawLine(Machine& screen, int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

} // namespace velk
