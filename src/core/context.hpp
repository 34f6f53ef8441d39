// Context: what every operation on values needs of the interpreter that runs it: the charges of
// its heap, its machine, the road of its messages and its interruptions.
#pragma once

#include <string_view>

#include "core/charges.hpp"
#include "machine/machine.hpp"

namespace velk {

class Context {
  public:
    // Where the Portfolio's boxes stand: the message box and the loading box.
    static constexpr int BoxA = 5;
    static constexpr int BoxB = 2;

    explicit Context(Machine& machine) : machine_(machine), charges_(machine.heap()) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Machine& machine() { return machine_; }
    Charges& charges() { return charges_; }

    // Shows "Error: " and the message in the Portfolio message box, cut to the box's 40
    // characters, and returns: nothing is unwound, the caller carries on.
    void ReportError(std::string_view message);
    void ReportUnknown(std::string_view token);
    void ReportNeeds2DVector() { ReportError("Needs 2D Vector"); }
    void ReportNoSuchFile() { ReportError("No such file"); }

    // Where runs begin and loop: abandons the step ("Interrupted") when Ctrl-C was pressed or
    // the step's budget of checks has run out. The requests are looked at every
    // ChecksBetweenLooks checks, which at the shortest are a primitive each: a fraction of a
    // millisecond, and the check that runs everywhere is one count.
    void checkInterruption() {
        if (--checksToLook_ == 0) [[unlikely]]
            lookAtInterruptions();
    }
    // Whether the next checks only count, and so can neither interrupt nor look at the host.
    bool nextChecksOnlyCount(unsigned long checks) const { return checksToLook_ > checks; }
    // A budget of checks after which every step is interrupted; 0 for none. The fuzzers use it
    // to end loops that never end.
    void setStepBudget(unsigned long checks) {
        budget_ = checks;
        startStep();
    }
    // Without a budget the checks count on from the step before: a program whose steps make
    // only a few checks each, such as a file that loads itself, must still be looked at.
    void startStep() {
        if (budget_ == 0) return;
        checksLeft_ = budget_;
        scheduleLook();
    }

  private:
    Machine& machine_;
    Charges charges_;
    static constexpr unsigned long ChecksBetweenLooks = 64;
    void lookAtInterruptions();
    void scheduleLook() {
        checksToLook_ = budget_ != 0 && checksLeft_ < ChecksBetweenLooks ? checksLeft_
                                                                       : ChecksBetweenLooks;
    }

    unsigned long budget_ = 0;
    // Of the budget: the checks left after those until the next look.
    unsigned long checksLeft_ = 0;
    unsigned long checksToLook_ = ChecksBetweenLooks;
};

} // namespace velk
