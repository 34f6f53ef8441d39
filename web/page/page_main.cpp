// The page's interpreter: what the worker calls to give it its files and to run it.
#include <cstdint>
#include <string>
#include <vector>

#include <emscripten.h>

#include "core/interpreter.hpp"
#include "core/limits.hpp"
#include "machine/emulated_portfolio.hpp"
#include "page/browser_front_end.hpp"
#include "page/page_files.hpp"
#include "page/page_services.hpp"

namespace velk {
extern const std::string_view EmbeddedPrelude;
} // namespace velk

namespace {

// Where the standard vocabulary lies, as if installed with the page.
constexpr const char* PreludeName = "/velk/prelude.vlk";

// Ctrl-C pressed while a program runs, and the page's call for a frame while it runs.
void pollPage() {
    int asked = velk_page_poll();
    if (asked & PageAsksInterrupt) velk::Interruption::request();
    if (asked & PageAsksAttention) velk::Interruption::askForAttention();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void velk_page_put_file(const char* name, int nameLength, const char* bytes,
                                             int length) {
    velk::putPageFile(std::string(name, static_cast<size_t>(nameLength)),
                      std::string(bytes, static_cast<size_t>(length)));
}

// Runs the interpreter until the program ends: with the file as the command line's FILE, or
// with the standard vocabulary when the name is empty, as velk does; returns the exit code.
// heapBytes: as velk's --heap, 0 for the default.
EMSCRIPTEN_KEEPALIVE int velk_page_run(const char* file, int fileLength, uint32_t heapBytes) {
    std::string name(file, static_cast<size_t>(fileLength));
    velk::putBuiltInFile(PreludeName, velk::EmbeddedPrelude);
    velk::Interruption::setPoll(&pollPage);
    velk::MachineSettings settings;
    settings.heapBytes = name.empty() ? velk::VocabularyHeap : velk::HeapModel::PalmtopSize;
    if (heapBytes >= velk::SmallestHeap && heapBytes <= velk::LargestHeap)
        settings.heapBytes = heapBytes;
    velk::BrowserFrontEnd frontEnd;
    velk::EmulatedPortfolio machine(frontEnd, settings);
    int code;
    {
        velk::Interpreter interpreter(machine, {name.empty() ? PreludeName : name});
        code = interpreter.run();
    }
    frontEnd.flush(machine.screen(), machine.visibleBox());
    return code;
}

} // extern "C"
