// The file, screen and system primitives.
#include <string>

#include "core/data_stack.hpp"
#include "core/errors.hpp"
#include "core/interpreter.hpp"
#include "machine/machine.hpp"
#include "primitives/handlers.hpp"
#include "reader/reader.hpp"
#include "values/string.hpp"
#include "values/vector.hpp"

namespace velk {

namespace {

// The banner: product, blank, version, the character 0xE1 and a 22-character notice.
constexpr std::string_view BannerText = "VELK 1.0\xE1 (c) 2026 VELK project";
static_assert(BannerText.size() == 31);

// An integer argument: the real value truncated toward zero, then its low 16 bits as a signed
// number. Values beyond 32 bits saturate before the cut, so they never stop the interpreter.
int16_t integerArgument(const Object& value) {
    return static_cast<int16_t>(value.realValue().truncateToInt32());
}

struct Point {
    int16_t x;
    int16_t y;
};

// A point is a Vector of exactly two elements, column first.
bool isPoint(const Object& value) {
    return value.typeCode() == TypeCode::Vector && static_cast<const Vector&>(value).count() == 2;
}

Point pointOf(const Object& value) {
    const VectorNode* first = static_cast<const Vector&>(value).head();
    return {integerArgument(*first->item), integerArgument(*first->next->item)};
}

// Load, SaveDefinitions and OpenOutput: the top value's text names the file, and the name is
// dropped whether the file could be opened or not.
template <typename FileOperation> void withFileName(FileOperation operation) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    std::string name(stack.top().text().view());
    operation(reader(), name);
    stack.drop();
}

} // namespace

void Load(uint8_t) {
    withFileName([](Reader& input, const std::string& name) { input.startLoading(name); });
}

void SaveDefinitions(uint8_t) {
    withFileName([](Reader& input, const std::string& name) { input.saveDefinitionsTo(name); });
}

void OpenOutput(uint8_t) {
    withFileName([](Reader& input, const std::string& name) { input.openOutputFile(name); });
}

void EndLoad(uint8_t) {
    reader().endLoading();
}

void CloseOutput(uint8_t) {
    reader().closeOutputFile();
}

void Print(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    Reader& input = reader();
    if (input.outputOpen)
        stack.top().writeSource(*input.outputFile, "");
    else
        machine().WriteScreenText(stack.top().text().view());
    stack.drop();
}

void Key(uint8_t) {
    char key = static_cast<char>(machine().ReadKey());
    dataStack().push(makeString(std::string_view(&key, 1)));
}

void Banner(uint8_t) {
    dataStack().push(makeString(BannerText));
}

void GraphicsMode(uint8_t) {
    machine().SetVideoMode(GraphicsVideoMode);
}

void TextScreen(uint8_t) {
    machine().TextMode();
}

void Line(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(3);
    const Object& from = stack.top();
    const Object& to = stack.nth(2);
    if (isPoint(from) && isPoint(to)) {
        Point a = pointOf(from);
        Point b = pointOf(to);
        DrawLine(integerArgument(stack.nth(3)), a.x, a.y, b.x, b.y);
    } else {
        ReportNeeds2DVector();
    }
    stack.dropN(3);
}

void Plot(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(2);
    if (isPoint(stack.top())) {
        Point p = pointOf(stack.top());
        machine().PlotPixel(integerArgument(stack.nth(2)), p.x, p.y);
    } else {
        ReportNeeds2DVector();
    }
    stack.dropN(2);
}

void At(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    if (isPoint(stack.top())) {
        Point p = pointOf(stack.top());
        machine().GotoXY(p.x, p.y);
    } else {
        ReportNeeds2DVector();
    }
    stack.drop();
}

void Call16(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(2);
    machine().Service16(integerArgument(stack.nth(2)), integerArgument(stack.top()));
    stack.dropN(2);
}

void Call17(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    machine().Service17(stack.top().text().view());
    stack.drop();
}

void Call2D(uint8_t) {
    machine().Service2D();
}

void Exec(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(2);
    std::string path(stack.nth(2).text().view());
    std::string commandLine(stack.top().text().view());
    machine().RunProgram(path, commandLine);
    stack.dropN(2);
}

} // namespace velk
