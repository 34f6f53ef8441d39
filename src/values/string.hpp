// String: the value class of texts of at most 40 characters, and the booleans.
#pragma once

#include "core/object.hpp"

namespace velk {

class String : public Object {
  public:
    explicit String(std::string_view text)
        : Object(PalmtopBytes::String, TypeCode::String), text_(text) {}

    Text displayText() const override;
    Text text() const override { return text_; }
    Real realValue() const override;
    void writeSource(OutputFile& file, std::string_view indent) const override;
    Value clone() const override { return std::make_unique<String>(text_.view()); }
    bool isTrue() const override { return text_.view() == "true"; }
    Value binary(Op op, const Object& right) const override;
    Value unary(Op op) const override;

    // In-place changes, for the generic character conversion and the PutAt primitive only.
    void setCharacter(size_t index, char c) { text_[index] = c; }
    // Overwrites the characters from position (counted from 1) on, when they all fit.
    bool overwrite(int position, std::string_view replacement);
    // Only for the rounds of a loop worked out on plain texts, which write each result into the
    // String that the rounds would have made in the same block.
    void assign(std::string_view text) { text_.assign(text); }

  private:
    Value withText(Op op, const Object& right) const;

    Text text_;
};

Value MakeTrue();
Value MakeFalse();
inline Value makeBoolean(bool truth) {
    return truth ? MakeTrue() : MakeFalse();
}
inline Value makeString(std::string_view text) {
    return std::make_unique<String>(text);
}

} // namespace velk
