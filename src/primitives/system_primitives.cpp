// The file, screen and system primitives.
#include <string>

#include "primitives/handlers.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {

// The banner: product, blank, version, the character 0xE1 and a 22-character notice.
constexpr std::string_view BannerText = "VELK 1.0\xE1 (c) 2026 VELK project";
static_assert(BannerText.size() == 31);

// An integer argument: the real value truncated toward zero, then its low 16 bits as a signed
// number. Values beyond 32 bits saturate before the cut, so they never stop the interpreter.
int16_t integerArgument(const Value& value) {
    return static_cast<int16_t>(realValue(value).truncateToInt32());
}

struct Point {
    int16_t x;
    int16_t y;
};

// A point is a Vector of exactly two elements, column first.
bool isPoint(const Value& value) {
    return value.is(TypeCode::Vector) && value.count() == 2;
}

Point pointOf(const Value& value) {
    return {integerArgument(value.body().at(0)), integerArgument(value.body().at(1))};
}

// Load, SaveDefinitions and OpenOutput: the top value's text names the file, and the name is
// dropped whether the file could be opened or not.
template <typename FileOperation> void withFileName(Runtime& runtime, FileOperation operation) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    std::string name(text(stack.top()).view());
    operation(runtime.reader(), name);
    stack.drop();
}

} // namespace

void Load(Runtime& runtime, uint8_t) {
    withFileName(runtime, [](Reader& input, const std::string& name) { input.startLoading(name); });
}

void SaveDefinitions(Runtime& runtime, uint8_t) {
    withFileName(runtime,
                 [](Reader& input, const std::string& name) { input.saveDefinitionsTo(name); });
}

void OpenOutput(Runtime& runtime, uint8_t) {
    withFileName(runtime,
                 [](Reader& input, const std::string& name) { input.openOutputFile(name); });
}

void EndLoad(Runtime& runtime, uint8_t) {
    runtime.reader().endLoading();
}

void CloseOutput(Runtime& runtime, uint8_t) {
    runtime.reader().closeOutputFile();
}

void Print(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    Reader& input = runtime.reader();
    if (input.outputOpen)
        writeSource(*input.outputFile, stack.top());
    else
        runtime.machine().WriteScreenText(text(stack.top()).view());
    stack.drop();
}

void Key(Runtime& runtime, uint8_t) {
    char key = static_cast<char>(runtime.machine().ReadKey());
    runtime.stack().push(Value::string(runtime.charges(), std::string_view(&key, 1)));
}

void Banner(Runtime& runtime, uint8_t) {
    runtime.stack().push(Value::string(runtime.charges(), BannerText));
}

void GraphicsMode(Runtime& runtime, uint8_t) {
    runtime.machine().SetVideoMode(GraphicsVideoMode);
}

void TextScreen(Runtime& runtime, uint8_t) {
    runtime.machine().TextMode();
}

void Line(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(3);
    const Value& from = stack.top();
    const Value& to = stack.nth(2);
    if (isPoint(from) && isPoint(to)) {
        Point a = pointOf(from);
        Point b = pointOf(to);
        DrawLine(runtime.machine(), integerArgument(stack.nth(3)), a.x, a.y, b.x, b.y);
    } else {
        runtime.context().ReportNeeds2DVector();
    }
    stack.dropN(3);
}

void Plot(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    if (isPoint(stack.top())) {
        Point p = pointOf(stack.top());
        runtime.machine().PlotPixel(integerArgument(stack.nth(2)), p.x, p.y);
    } else {
        runtime.context().ReportNeeds2DVector();
    }
    stack.dropN(2);
}

void At(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    if (isPoint(stack.top())) {
        Point p = pointOf(stack.top());
        runtime.machine().GotoXY(p.x, p.y);
    } else {
        runtime.context().ReportNeeds2DVector();
    }
    stack.drop();
}

void Call16(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    runtime.machine().Service16(integerArgument(stack.nth(2)), integerArgument(stack.top()));
    stack.dropN(2);
}

void Call17(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    runtime.machine().Service17(text(stack.top()).view());
    stack.drop();
}

void Call2D(Runtime& runtime, uint8_t) {
    runtime.machine().Service2D();
}

void Exec(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    std::string path(text(stack.nth(2)).view());
    std::string commandLine(text(stack.top()).view());
    runtime.machine().RunProgram(path, commandLine);
    stack.dropN(2);
}

} // namespace velk
