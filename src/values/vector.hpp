// Vector: the language's list of values, its only compound datum and its program form.
#pragma once

#include "core/value_list.hpp"

namespace velk {

class Vector : public ValueList {
  public:
    Vector() : ValueList(PalmtopBytes::Vector) {}

    // The one-line form, at most 39 characters; elements that do not fit are marked by dots.
    Text text() const override;
    Real realValue() const override;
    // Interprets the elements in order, as many as the vector held when the run began.
    void execute() const override;
    // The multi-line source form, each level indented by two more blanks, CR LF line ends.
    void writeSource(OutputFile& file, std::string_view indent) const override;
    // A deep copy, always a plain Vector (also of the data stack).
    Value clone() const override;
    Value binary(Op op, const Object& right) const override;
    Value unary(Op op) const override;
    void reportEmpty() const override;

  protected:
    struct Uncharged {};
    explicit Vector(Uncharged) : ValueList(0) {}

  private:
    std::unique_ptr<Vector> cloneVector() const;
    Value withScalar(Op op, const Object& scalar) const;
    Value withVector(Op op, const Vector& other) const;
    Value elementAt(int32_t position) const;
};

} // namespace velk
