// Primitive: a value that names one of the 53 built-in operations by its number.
#pragma once

#include "core/object.hpp"

namespace velk {

class Primitive : public Object {
  public:
    explicit Primitive(uint8_t number)
        : Object(PalmtopBytes::Primitive, TypeCode::Primitive), number_(number) {}

    Text text() const override;
    // Runs the primitive. Met as a token or inside a running vector, a primitive is only pushed
    // (the default interpret): it is data until something executes it.
    void execute() const override;
    Value clone() const override { return std::make_unique<Primitive>(number_); }
    uint8_t number() const { return number_; }

  private:
    uint8_t number_;
};

} // namespace velk
