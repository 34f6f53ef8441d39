// The list of the primitives agrees with itself, the prelude, the README and the manual page.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "primitives/primitive_list.hpp"

namespace velk::testing {
namespace {

// A file that cannot be opened is reported here and read as empty text. The caller goes on, so its
// own checks then fail too.
std::string readSource(const std::string& path) {
    std::ifstream file(std::string(VELK_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text from the line that starts with heading up to the next line that starts with next.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
    // The heading must fill a whole line and have a line before it. The result starts with that
    // line break, so lines() gives an empty first entry.
    size_t start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) return "";
    // The search starts at the line break that ends the heading, so a section with nothing in it
    // ends properly. As next is only a prefix, "## " stops at any heading of that level but not at
    // "### ".
    size_t end = text.find("\n" + next, start + heading.size() + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Only blanks are cut, not tabs; a cell of blanks alone becomes empty.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The manual page writes a minus as a backslash and a hyphen, which is turned into a plain hyphen
// before comparing.
std::string unescaped(std::string text) {
    for (size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;)
        text.replace(at, 2, "-");
    return text;
}

// A range is written out in full: "{12}-{14}" gives 12, 13 and 14, while "{5} {7}" gives just 5
// and 7.
std::vector<int> numbersOf(const std::string& cell) {
    std::vector<int> numbers;
    static const std::regex Number(R"(\{(\d+)\}(?:-\{(\d+)\})?)");
    for (std::sregex_iterator m(cell.begin(), cell.end(), Number), end; m != end; ++m) {
        int last = (*m)[2].matched ? std::stoi((*m)[2]) : std::stoi((*m)[1]);
        for (int n = std::stoi((*m)[1]); n <= last; ++n)
            numbers.push_back(n);
    }
    return numbers;
}

// The words in backquotes; one pair of backquotes may hold several words apart.
std::vector<std::string> wordsOf(const std::string& cell) {
    std::vector<std::string> words;
    static const std::regex Quoted("`([^`]*)`");
    for (std::sregex_iterator m(cell.begin(), cell.end(), Quoted), end; m != end; ++m) {
        std::istringstream in((*m)[1]);
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    return words;
}

// The tests below use a number as an index into the list, which is right only while this holds.
TEST(PrimitiveList, EachEntryHoldsItsOwnNumber) {
    for (size_t i = 0; i < Primitives.size(); ++i)
        EXPECT_EQ(size_t{Primitives[i].number}, i);
}

TEST(PrimitiveList, NamesAreDistinctAndNotEmpty) {
    std::set<std::string_view> names;
    for (const PrimitiveEntry& entry : Primitives) {
        EXPECT_FALSE(entry.name.empty()) << int(entry.number);
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    }
}

TEST(PrimitiveList, ThePreludeBindsEveryNameButTheBuiltInOneToItsPrimitive) {
    std::string prelude = readSource("lib/prelude.vlk");
    std::vector<bool> bound(Primitives.size());
    // The raw string needs a delimiter of its own, since the pattern contains a parenthesis
    // followed by a quote, which would end a plain one.
    static const std::regex Binding(R"re(\{(\d+)\}\s+"([^"]*)"\s+->)re");
    for (std::sregex_iterator m(prelude.begin(), prelude.end(), Binding), end; m != end; ++m) {
        size_t n = std::stoul((*m)[1]);
        // This must stop the test before the number is used as an index.
        ASSERT_LT(n, Primitives.size()) << m->str();
        EXPECT_EQ((*m)[2].str(), Primitives[n].name) << m->str();
        bound[n] = true;
    }
    // Number 0 is the built-in one and needs no binding.
    for (size_t n = 1; n < Primitives.size(); ++n)
        EXPECT_TRUE(bound[n]) << Primitives[n].name << " is not bound";
}

TEST(PrimitiveList, TheReadmeVocabularyGivesEachNumberItsNameAndStack) {
    std::string table = section(readSource("README.md"), "## The standard vocabulary", "## ");
    std::vector<int> rows(Primitives.size());
    for (const std::string& row : lines(table)) {
        std::vector<std::string> cells;
        std::istringstream in(row);
        for (std::string cell; std::getline(in, cell, '|');)
            cells.push_back(trimmed(cell));
        // A table row starts with a bar, so its first cell is empty: "| `a` | {1} | x |" splits
        // into "", "`a`", "{1}" and "x". Prose and short rows are passed over.
        if (cells.size() < 4 || !cells[0].empty()) continue;
        std::vector<int> numbers = numbersOf(cells[2]);
        if (numbers.empty()) continue; // a word defined in VELK
        std::vector<std::string> words = wordsOf(cells[1]);
        // Words and numbers are paired by position, so a range needs as many words as it covers.
        ASSERT_EQ(words.size(), numbers.size()) << row;
        for (size_t i = 0; i < numbers.size(); ++i) {
            ASSERT_LT(size_t(numbers[i]), Primitives.size()) << row;
            EXPECT_EQ(words[i], Primitives[numbers[i]].name) << row;
            ++rows[numbers[i]];
        }
        // One stack cell cannot be checked against several primitives, so only rows with a single
        // number are compared.
        if (numbers.size() == 1 && !cells[3].empty()) {
            EXPECT_EQ(cells[3], Primitives[numbers[0]].stack) << row;
        }
    }
    // A count of 0 is a missing primitive, and 2 is one listed twice.
    for (const PrimitiveEntry& entry : Primitives)
        EXPECT_EQ(rows[entry.number], 1) << entry.name << " rows";
}

TEST(PrimitiveList, TheManualPageListsEachInOrderWithItsStack) {
    std::vector<std::string> page =
        lines(section(readSource("doc/velk.1.in"), ".SH PRIMITIVES", ".SH"));
    static const std::regex Tag(R"(\\fB(.*)\\fR \{(\d+)\})");
    size_t next = 0;
    for (size_t i = 0; i + 2 < page.size(); ++i) {
        if (page[i].rfind(".TP", 0) != 0) continue;
        std::smatch tag;
        // The match keeps iterators into this string, so it must be a named variable that lives as
        // long as tag.
        std::string tagLine = unescaped(page[i + 1]);
        // Each .TP in the section has to introduce a primitive; any other tag fails here.
        ASSERT_TRUE(std::regex_match(tagLine, tag, Tag)) << page[i + 1];
        ASSERT_LT(next, Primitives.size()) << page[i + 1];
        const PrimitiveEntry& entry = Primitives[next++];
        EXPECT_EQ(tag[1].str(), entry.name);
        EXPECT_EQ(std::stoul(tag[2]), size_t{entry.number}) << entry.name;
        // The line only has to begin with the stack in italics; a description may follow.
        EXPECT_EQ(unescaped(page[i + 2]).rfind("\\fI" + std::string(entry.stack) + "\\fR", 0), 0)
            << page[i + 2];
    }
    // Entries missing at the end of the page show only in this count.
    EXPECT_EQ(next, Primitives.size());
}

} // namespace
} // namespace velk::testing
