// The machine that fuzz inputs run on: the emulated Portfolio with its keyboard fed from the
// input, every file confined to a scratch folder, no program ever run, and budgets on each step
// and on the number of steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk::fuzzing {

struct Outcome {
    int exitCode = 0;
    // Message boxes shown: only whether there were any is asked, so their texts are not kept.
    int messages = 0;
    std::string standardOutput;
};

// Types keys into a fresh interpreter (which first loads the files named by arguments, taken
// from the scratch folder) until they are used up; checks on the way that the heap's figures
// come back once the interpreter is gone. The heap is the palmtop's unless told.
Outcome runKeys(const std::string& keys, const std::vector<std::string>& arguments = {},
                uint32_t heapBytes = 0);

// The heap an input runs on: the palmtop's, or for one input in four (by its length) a roomy
// one, where the interpreter takes the ways that only a roomy heap allows.
uint32_t heapFor(size_t inputSize);

// The scratch folder, emptied for each input.
const std::string& scratchFolder();
void emptyScratchFolder();
void writeScratchFile(const std::string& name, const std::string& contents);
std::string readScratchFile(const std::string& name);

} // namespace velk::fuzzing
