// Fuzz target: an input is a key stream typed into a fresh interpreter.
#include <cstdint>
#include <string>

#include "fuzz_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velk::fuzzing::emptyScratchFolder();
    velk::fuzzing::runKeys(std::string(reinterpret_cast<const char*>(data), size), {},
                           velk::fuzzing::heapFor(size));
    return 0;
}
