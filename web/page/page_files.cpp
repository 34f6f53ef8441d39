// The page's DOS files: kept in the worker's memory while the interpreter runs, and handed to
// the page as each is completed, which keeps them in the browser's IndexedDB so that they
// survive a reload. The page gives the interpreter its files when it starts.
#include <map>
#include <memory>
#include <string>

#include "machine/host_files.hpp"
#include "machine/host_process.hpp"
#include "machine/program_run.hpp"
#include "page/page_files.hpp"
#include "page/page_services.hpp"

namespace velk {

namespace {

std::map<std::string, std::string, std::less<>>& files() {
    static std::map<std::string, std::string, std::less<>> all;
    return all;
}

std::map<std::string, std::string_view, std::less<>>& builtInFiles() {
    static std::map<std::string, std::string_view, std::less<>> all;
    return all;
}

class PageInputFile : public InputFile {
  public:
    explicit PageInputFile(std::string_view bytes) : bytes_(bytes) {}
    int next() override {
        if (at_ == bytes_.size()) return End;
        return static_cast<unsigned char>(bytes_[at_++]);
    }

  private:
    std::string bytes_; // a copy: the file may be written while it is read
    size_t at_ = 0;
};

void announce(const std::string& name, const std::string& bytes) {
    velk_page_file_saved(name.data(), static_cast<int>(name.size()), bytes.data(),
                         static_cast<int>(bytes.size()));
}

// Written as it goes; the page hears of the file once it is closed.
class PageOutputFile : public OutputFile {
  public:
    explicit PageOutputFile(std::string name) : name_(std::move(name)) { files()[name_].clear(); }
    ~PageOutputFile() override { close(); }
    void write(std::string_view bytes) override {
        if (!closed_) files()[name_] += bytes;
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        announce(name_, files()[name_]);
    }

  private:
    std::string name_;
    bool closed_ = false;
};

// Replaces the old file only once complete; dropped without close, it is given up.
class ReplacingPageFile : public OutputFile {
  public:
    explicit ReplacingPageFile(std::string name) : name_(std::move(name)) {}
    void write(std::string_view bytes) override { text_ += bytes; }
    void close() override {
        if (closed_) return;
        closed_ = true;
        files()[name_] = text_;
        announce(name_, text_);
    }

  private:
    std::string name_;
    std::string text_;
    bool closed_ = false;
};

} // namespace

void putPageFile(std::string name, std::string bytes) {
    files()[std::move(name)] = std::move(bytes);
}

void putBuiltInFile(std::string name, std::string_view bytes) {
    builtInFiles()[std::move(name)] = bytes;
}

std::unique_ptr<InputFile> openHostFile(std::string_view name) {
    if (auto builtIn = builtInFiles().find(name); builtIn != builtInFiles().end())
        return std::make_unique<PageInputFile>(builtIn->second);
    auto file = files().find(name);
    if (file == files().end()) return nullptr;
    return std::make_unique<PageInputFile>(file->second);
}

// The built-in files cannot be written, as files of a read-only disk.
std::unique_ptr<OutputFile> createHostFile(std::string_view name, bool replaceWhenComplete) {
    if (builtInFiles().contains(name)) return nullptr;
    if (replaceWhenComplete) return std::make_unique<ReplacingPageFile>(std::string(name));
    return std::make_unique<PageOutputFile>(std::string(name));
}

// No programs exist in the page: a program run is traced, and runs nothing.
void runHostProgram(std::string_view, std::string_view, ProgramInput) {}

// A page receives no signals: nothing but the end of its input ends the program.
int endingCode() {
    return 0;
}

} // namespace velk
