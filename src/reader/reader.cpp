// Reader: characters, the gathering of tokens, and their conversion to values.
#include "reader/reader.hpp"

#include <array>

#include "primitives/primitive_list.hpp"
#include "values/number_text.hpp"

namespace velk {

namespace {

constexpr uint8_t Backspace = 8;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t Escape = 27;
constexpr uint8_t EndOfFileMark = 26; // Ctrl-Z
constexpr int ProgramEnd = 0;

using CharacterSet = std::array<bool, 256>;

constexpr CharacterSet setOf(std::string_view members) {
    CharacterSet set{};
    for (char c : members)
        set[static_cast<uint8_t>(c)] = true;
    return set;
}

constexpr CharacterSet Separators = setOf(" \r\n");
constexpr CharacterSet StringTerminators = setOf("\"");
constexpr CharacterSet ParenthesisTerminators = setOf(")");
constexpr CharacterSet QuoteTerminators = setOf("'");
constexpr CharacterSet BraceTerminators = setOf("}");
constexpr CharacterSet NoTerminators{};

// A token's kind, and so what ends it, is fixed by its first character alone; the first
// character itself never ends a token.
const CharacterSet& terminatorsFor(const Text& token) {
    if (token.size() <= 1) return NoTerminators;
    switch (token.front()) {
    case '"': return StringTerminators;
    case '(': return ParenthesisTerminators;
    case '\'': return QuoteTerminators;
    case '{': return BraceTerminators;
    default: return Separators;
    }
}

// The token without its delimiters, or without its terminator.
std::string_view inner(const Text& token) {
    return token.view().substr(1, token.size() - 2);
}
std::string_view withoutLast(const Text& token) {
    return token.view().substr(0, token.size() - 1);
}

} // namespace

Reader::Reader(Context& context, DataStack& stack, Dictionary& dictionary, Display& refresh,
               const std::vector<std::string>& arguments)
    : context_(context), stack_(stack), dictionary_(dictionary), display_(refresh) {
    if (!arguments.empty()) startLoading(arguments.front());
}

Reader::~Reader() = default;

uint8_t Reader::nextChar() {
    int c;
    if (loading) {
        c = inputFile->next();
        if (c == InputFile::End || c == EndOfFileMark) {
            endLoading();
            c = LineFeed;
        }
    } else {
        c = context_.machine().ReadKey();
    }
    if (c == Escape) throw ProgramExit{ProgramEnd};
    auto character = static_cast<uint8_t>(c);
    if (echo) echoCharacter(character);
    return character;
}

void Reader::echoCharacter(uint8_t c) {
    if (c == LineFeed) return;
    if (c == CarriageReturn) {
        context_.machine().WriteScreenText("\r\n", Machine::Writer::Echo);
        return;
    }
    char shown = static_cast<char>(c);
    context_.machine().WriteScreenText(std::string_view(&shown, 1), Machine::Writer::Echo);
}

void Reader::readToken() {
    gather();
    convert();
}

void Reader::gather() {
    token.clear();
    for (;;) {
        uint8_t c = nextChar();
        while (Separators[c] && token.empty())
            c = nextChar();
        if (c == Backspace) {
            if (token.empty()) {
                context_.ReportError("No input");
            } else {
                token.popBack();
                // Erases the character on screen together with the echoed backspace. Written
                // whether the echo is on or not: it is the echo of a typed key at the keyboard,
                // and the program's own text while a file loads.
                context_.machine().WriteScreenText(" \b", loading ? Machine::Writer::Program
                                                                  : Machine::Writer::Echo);
            }
        } else {
            token.append(static_cast<char>(c)); // dropped when the token is full
        }
        if (terminatorsFor(token)[c]) return;
    }
}

void Reader::convert() {
    Charges& charges = context_.charges();
    tokenValue = Value();
    bool made = true;
    switch (token.front()) {
    case '"': tokenValue = Value::string(charges, inner(token)); break;
    case '\'': {
        Definition& definition = dictionary_.lookup(inner(token));
        made = definition.isDefined();
        if (made)
            tokenValue = Value::wordRef(charges, definition);
        else
            context_.ReportUnknown(token.view());
        break;
    }
    case '{': {
        ParsedInteger number = parseInteger(inner(token));
        if (number.ok && number.value >= 0 && number.value <= HighestPrimitive) {
            tokenValue = Value::primitive(charges, static_cast<uint8_t>(number.value));
        } else {
            Text message("Incorrect primitive: ");
            message.append(token.view());
            context_.ReportError(message.view());
            made = false;
        }
        break;
    }
    case '[': tokenValue = readVectorLiteral(); break;
    case ']': made = false; break;
    default: {
        // Names come before numbers: a defined name hides a number written the same way.
        std::string_view text = withoutLast(token);
        Definition& definition = dictionary_.lookup(text);
        if (definition.isDefined()) {
            tokenValue = Value::word(charges, definition);
            break;
        }
        ParsedNumber number = parseNumber(text);
        made = number.ok;
        if (made)
            tokenValue = Value::number(charges, number.value);
        else
            context_.ReportUnknown(token.view());
    }
    }
    // A token that gave no value gives an Undefined.
    if (!made) tokenValue = Value::undefined(charges);
}

void Reader::pressAnyKey() {
    if (!display) return;
    Machine& screen = context_.machine();
    screen.WriteScreenText("\r\nPress any key");
    char key = static_cast<char>(screen.ReadKey());
    screen.WriteScreenText(std::string_view(&key, 1), Machine::Writer::Echo);
}

} // namespace velk
