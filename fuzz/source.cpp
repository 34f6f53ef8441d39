// Fuzz target: an input is a source file loaded at start-up, followed by Escape.
#include <cstdint>
#include <string>

#include "fuzz_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velk::fuzzing::emptyScratchFolder();
    velk::fuzzing::writeScratchFile("input.vlk",
                                    std::string(reinterpret_cast<const char*>(data), size));
    velk::fuzzing::runKeys("\x1b", {"input.vlk"}, velk::fuzzing::heapFor(size));
    return 0;
}
