// TestMachine: the scripted keyboard, and the helpers that run the interpreter and its binary.
#include "support/test_machine.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/data_stack.hpp"
#include "values/protocol.hpp"

// Runs the interpreter in two ways: inside the test process on an emulated machine, and as a child
// process. In the first, type() appends to one string of keys, and both the keyboard and the
// standard input file take bytes from it at a shared position, while boxes and output collect in
// the front end. In the second, runVelk() puts the input in a scratch file, starts the child with
// its standard files on scratch files, waits for it and then reads the results back.
extern char** environ;

namespace velk::testing {

namespace {

class StringInputFile : public InputFile {
  public:
    explicit StringInputFile(ScriptedFrontEnd& keyboard) : keyboard_(keyboard) {}
    // The cast keeps bytes from 0x80 up positive where char is signed: '\xC4' comes back as 196.
    int next() override {
        if (keyboard_.nextKeyAt >= keyboard_.keys.size()) return End;
        return static_cast<uint8_t>(keyboard_.keys[keyboard_.nextKeyAt++]);
    }

  private:
    ScriptedFrontEnd& keyboard_;
};

// Appends to the front end's string, so the text outlives this object and close() has nothing to
// do.
class StringOutputFile : public OutputFile {
  public:
    explicit StringOutputFile(std::string& out) : out_(out) {}
    void write(std::string_view bytes) override { out_ += bytes; }
    void close() override {}

  private:
    std::string& out_;
};

} // namespace

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // For an empty or unopened file this inserts nothing and sets the fail bit of contents, whose
    // str() is then still empty.
    contents << in.rdbuf();
    return contents.str();
}

std::optional<uint8_t> ScriptedFrontEnd::nextKey(const ScreenModel& screen, const Box*) {
    if (nextKeyAt >= keys.size()) return std::nullopt;
    // The row is copied before the key is handed out, so it shows the screen before that key has
    // any effect. The default npos matches no position that passed the check above.
    if (nextKeyAt == watchedKey) memoryLineThen = screen.rowBytes(8);
    return static_cast<uint8_t>(keys[nextKeyAt++]);
}

std::unique_ptr<InputFile> ScriptedFrontEnd::openStandardInput() {
    return std::make_unique<StringInputFile>(*this);
}

std::unique_ptr<OutputFile> ScriptedFrontEnd::createStandardOutput() {
    return std::make_unique<StringOutputFile>(standardOutput);
}

TestMachine::TestMachine(MachineOptions options) {
    MachineSettings settings;
    settings.heapBytes = options.heap;
    if (options.trace) {
        traceFile_ = std::tmpfile();
        // The machine closes its trace file; keep a duplicate to read it back.
        settings.trace = ::fdopen(::dup(::fileno(traceFile_)), "w");
    }
    // The interpreter is built on the machine and the machine on the front end, which fixes the
    // order here and its reverse in the destructor.
    machine_ = std::make_unique<EmulatedPortfolio>(frontEnd_, settings);
    interpreter_ = std::make_unique<Interpreter>(*machine_, options.arguments);
}

TestMachine::~TestMachine() {
    interpreter_.reset();
    machine_.reset();
    if (traceFile_) std::fclose(traceFile_);
}

int TestMachine::type(const std::string& keys) {
    // Keys are added behind those already read and nextKeyAt stays put: after "1 " and then "2 ",
    // reading goes on at index 2.
    frontEnd_.keys += keys;
    if (!started_) {
        started_ = true;
        return interpreter_->run();
    }
    return interpreter_->runSteps();
}

std::string TestMachine::stack() const {
    std::vector<std::string> texts;
    for (const Element& element : interpreter_->dataStack().elements())
        texts.push_back(displayText(element.value).str());
    std::string joined;
    // A vector's own blanks look like the joining ones, so the number of values has to come from
    // depth().
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

int TestMachine::depth() const {
    return interpreter_->dataStack().count();
}

std::vector<std::string> TestMachine::takeMessages() {
    std::vector<std::string> taken = std::move(frontEnd_.messages);
    // A moved-from vector has no specified contents, so it is emptied explicitly.
    frontEnd_.messages.clear();
    return taken;
}

std::string TestMachine::screenRow(int row) const {
    return screen().rowBytes(row);
}

std::string TestMachine::trace() {
    std::string contents;
    if (!traceFile_) return contents;
    machine_->flushTrace();
    std::fflush(traceFile_);
    // The duplicated descriptor shares its file offset with this stream, so both streams are
    // flushed before the offset goes back to the start.
    std::rewind(traceFile_);
    char buffer[4096];
    size_t got;
    // Reading to the end also returns the shared offset to where the machine's next trace output
    // belongs.
    while ((got = std::fread(buffer, 1, sizeof buffer, traceFile_)) > 0)
        contents.append(buffer, got);
    return contents;
}

std::vector<std::string> errorBoxes(const std::vector<std::string>& messages) {
    std::vector<std::string> shown;
    for (const std::string& message : messages)
        shown.push_back("Error: " + message);
    return shown;
}

ScratchFile::ScratchFile(const std::string& contents, bool create) {
    char name[] = "/tmp/velk-test-XXXXXX";
    // mkstemp writes the chosen name into the array, so the path is copied after the call.
    int descriptor = ::mkstemp(name);
    path_ = name;
    if (descriptor >= 0) {
        if (!contents.empty()) {
            ssize_t written = ::write(descriptor, contents.data(), contents.size());
            (void)written;
        }
        ::close(descriptor);
    }
    // Leaves a name without a file, for a program that is to create it; the destructor removes
    // what was made there.
    if (!create) ::unlink(path_.c_str());
}

ScratchFile::~ScratchFile() {
    ::unlink(path_.c_str());
}

std::string ScratchFile::contents() const {
    return readWhole(path_);
}

std::string velkBinary() {
    const char* chosen = std::getenv("VELK_TEST_BINARY");
    // An empty variable counts as unset.
    return chosen && *chosen ? chosen : VELK_BINARY;
}

pid_t startChild(std::vector<std::string> arguments, const ChildSetting& setting) {
    std::vector<char*> argv;
    // argv points into the strings of the by-value parameter, which must stay unchanged until the
    // spawn. The list needs at least the program's path.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int given[] = {setting.input, setting.output, setting.errors};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (given[descriptor] >= 0)
            posix_spawn_file_actions_adddup2(&actions, given[descriptor], descriptor);
        else
            posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                             descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The child changes directory before the program is loaded, so a relative program path counts
    // from there.
    if (!setting.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, setting.workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
        sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of default signals would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    bool started = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started ? child : -1;
}

int waitForChild(pid_t child) {
    int status = 0;
    // A failed start hands in -1, which waitpid would take as a request to wait for whichever
    // child ends first.
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return -1;
    // A child ended by SIGTERM, signal 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

BinaryRun runVelk(const std::vector<std::string>& arguments, const std::string& input,
                  const std::string& workingDirectory, const std::string& binary) {
    ScratchFile in(input), out, err;
    std::vector<std::string> args = {binary};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Close-on-exec drops these descriptors in the child, while the copies made on 0 to 2 stay
    // open. Files, unlike pipes, cannot fill up and block the child while the test waits.
    ChildSetting setting{::open(in.path().c_str(), O_RDONLY | O_CLOEXEC),
                         ::open(out.path().c_str(), O_WRONLY | O_CLOEXEC),
                         ::open(err.path().c_str(), O_WRONLY | O_CLOEXEC), workingDirectory};
    BinaryRun run;
    run.exitCode = waitForChild(startChild(std::move(args), setting));
    for (int descriptor : {setting.input, setting.output, setting.errors})
        if (descriptor >= 0) ::close(descriptor);
    run.standardOutput = out.contents();
    run.standardError = err.contents();
    return run;
}

} // namespace velk::testing
