// Loading source files, and the output file.
#include "reader/reader.hpp"

namespace velk {

void Reader::startLoading(std::string_view name) {
    Machine& host = context_.machine();
    auto file = host.OpenForReading(name);
    if (!file) {
        // A failed open changes nothing: a file already loading goes on being read.
        context_.ReportNoSuchFile();
        return;
    }
    inputFile = std::move(file); // a file that was loading is closed: loads do not nest
    display = false;
    echo = false;
    loading = true;
    host.TextMode();
    host.ShowTitledBox("VELK", "Loading...", Context::BoxA, Context::BoxB);
}

void Reader::endLoading() {
    inputFile.reset();
    loading = false;
    display = true;
    echo = true;
    context_.machine().TextMode();
    display_.RefreshDisplay();
}

void Reader::saveDefinitionsTo(std::string_view name) {
    // The one output slot is needed for the save: an open output file is completed first, so
    // none of its text is lost.
    if (outputOpen) closeOutputFile();
    auto file = context_.machine().CreateFile(name, Machine::Replace::WhenComplete);
    if (!file) {
        context_.ReportNoSuchFile();
        return;
    }
    dictionary_.saveSource(*file);
    file->close();
}

void Reader::openOutputFile(std::string_view name) {
    if (outputOpen) closeOutputFile();
    auto file = context_.machine().CreateFile(name, Machine::Replace::AtOnce);
    if (!file) {
        context_.ReportNoSuchFile();
        return;
    }
    outputFile = std::move(file);
    outputOpen = true;
}

void Reader::closeOutputFile() {
    if (outputFile) outputFile->close();
    outputFile.reset();
    outputOpen = false;
}

} // namespace velk
