// The list of the primitives, written once: the table that runs them, the reader's range and
// the standard vocabulary's names all come from here.
#include "primitives/primitive_list.hpp"

#include "primitives/handlers.hpp"

namespace velk {

namespace {
// Maps each primitive's number to its name, handler, stack effect and help text, in one constant
// array. dispatch takes a number, picks the row at that position and calls its handler with the
// same number. Handlers with a row of their own can ignore that argument, while BinaryOperator and
// UnaryOperator serve many rows and cast it to an Op to know which operation to run. The strings
// named here are descriptions that several rows share.
constexpr std::string_view Arithmetic = "arithmetic; + also joins strings, - removes text";
// Shared by rows 36 to 38, whose result is a flag rather than a computed value.
constexpr std::string_view Comparison = "comparisons";
// Shared by rows 42 to 45, so the text has to stay true of all four; the clause on char concerns
// row 44 alone.
constexpr std::string_view Conversion = "conversions; char makes a character from its code";
// Shared by rows 20, 22 and 23, although their stack effects differ.
constexpr std::string_view Firmware = "Portfolio firmware services";
} // namespace

// A row's position must equal its number, because dispatch indexes by position and never reads the
// number field. For operators the position is also the operator code: n = 34 reaches "*", and
// BinaryOperator receives 34 and casts it to Op. Rows 32 to 40 take two operands and 41 to 52 take
// one, so a row moved across that border needs the other handler. A new row needs PrimitiveCount
// raised: too many rows do not compile, but too few leave null handlers at the end.
const std::array<PrimitiveEntry, PrimitiveCount> Primitives = {{
    {0, "->", Store, "value name --",
     "binds name (a String) or gives the word (a WordRef) a new value"},
    {1, "load", Load, "name --", "loads the source file"},
    {2, "clear", Clear, "... --", "empties the stack"},
    {3, "drop", Drop, "a --", ""},
    {4, "swap", Swap, "a b -- b a", ""},
    {5, "nexttoken", NextToken, "--", "reads and interprets the next token now"},
    {6, "save", SaveDefinitions, "name --", "writes every definition to the file, as source"},
    {7, "ifelse", IfElse, "cond then else --", "runs then or else by the truth of cond"},
    {8, "until", Until, "body --", "runs body until it leaves a true value (which is consumed)"},
    {9, "words", Words, "--", "lists the defined names, then waits for a key"},
    {10, "print", Print, "a --",
     "writes a's text on the screen, or its source form into the output file"},
    {11, "dup", Dup, "a -- a a", ""},
    {12, "key", Key, "-- s", "waits for a key"},
    {13, "banner", Banner, "-- s", "the product banner"},
    {14, "graphics", GraphicsMode, "--", "the 240 x 64 graphics screen"},
    {15, "textmode", TextScreen, "--", "the text screen, cleared"},
    {16, "line", Line, "colour p2 p1 --",
     "a line from point p1 to p2; a point is a vector `[ x y ]`"},
    {17, "plot", Plot, "colour p --", "one pixel (colour 1 on, 0 off, 128 toggles)"},
    {18, "at", At, "p --", "moves the cursor to `[ column row ]`, counted from 1"},
    {19, "fail", Fail, "a --", "shows a's text as an error"},
    {20, "call16", Call16, "a b --", Firmware},
    {21, "display", SetDisplay, "flag --",
     "turns the stack display off (clearing the screen) or on"},
    {22, "call17", Call17, "text --", Firmware},
    {23, "call2d", Call2D, "--", Firmware},
    {24, "putat", PutAt, "target repl index -- target",
     "overwrites an element of a vector or characters of a string"},
    {25, "depth", Depth, "-- n", "the number of values on the stack"},
    {26, "exec", Exec, "path cmdline --",
     "runs a program (no shell: the command line is split at blanks)"},
    {27, "execute", Execute, "a --", "runs a: a vector's elements, a word, a primitive"},
    {28, "tovector", StackToVector, "... -- v", "moves the whole stack into one vector"},
    {29, "endload", EndLoad, "--", "stops loading the file"},
    {30, "output", OpenOutput, "name --", "opens the output file for print"},
    {31, "endoutput", CloseOutput, "--", "closes the output file"},
    {32, "+", BinaryOperator, "a b -- c", Arithmetic},
    {33, "-", BinaryOperator, "a b -- c", Arithmetic},
    {34, "*", BinaryOperator, "a b -- c", Arithmetic},
    {35, "/", BinaryOperator, "a b -- c", Arithmetic},
    {36, "=", BinaryOperator, "a b -- flag", Comparison},
    {37, "<", BinaryOperator, "a b -- flag", Comparison},
    {38, "<=", BinaryOperator, "a b -- flag", Comparison},
    {39, "nth", BinaryOperator, "v i -- e",
     "element i of a vector, character i of a string, or the position of a text"},
    {40, "join", BinaryOperator, "a b -- c", "joins strings; puts a value in front of a vector"},
    {41, "value", UnaryOperator, "a -- v",
     "the value a word reference stands for, without running it"},
    {42, "number", UnaryOperator, "a -- b", Conversion},
    {43, "text", UnaryOperator, "a -- b", Conversion},
    {44, "char", UnaryOperator, "a -- b", Conversion},
    {45, "int", UnaryOperator, "a -- b", Conversion},
    {46, "size", UnaryOperator, "a -- n", "length of a string or vector"},
    {47, "type", UnaryOperator, "a -- s", "type name"},
    {48, "sin", UnaryOperator, "x -- y", ""},
    {49, "atan", UnaryOperator, "x -- y", ""},
    {50, "exp", UnaryOperator, "x -- y", ""},
    {51, "ln", UnaryOperator, "x -- y", ""},
    {52, "rest", UnaryOperator, "a -- b", "a string or vector without its first element"},
}};

} // namespace velk
