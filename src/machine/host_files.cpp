// Host files: buffered reads, direct writes and replacing writes.
#include "machine/host_files.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/host_process.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace velk {

// Waits until the input or the wakeup descriptor is readable; true for the wakeup.
bool DescriptorReader::wokenUp() {
    if (wakeup_ < 0) return false;
    pollfd watched[2] = {{descriptor_, POLLIN, 0}, {wakeup_, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return (watched[1].revents & POLLIN) != 0;
}

int DescriptorReader::next() {
    if (position_ == length_) {
        if (ended_) return InputFile::End;
        if (wokenUp()) {
            ended_ = true;
            return InputFile::End;
        }
        ssize_t got;
        do {
            got = ::read(descriptor_, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        // A read error ends the input like its end does; it is not reported.
        if (got <= 0) {
            ended_ = true;
            return InputFile::End;
        }
        length_ = static_cast<size_t>(got);
        position_ = 0;
    }
    return buffer_[position_++];
}

namespace {

class HostInputFile : public InputFile {
  public:
    explicit HostInputFile(int descriptor) : descriptor_(descriptor), reader_(descriptor) {}
    ~HostInputFile() override { ::close(descriptor_); }
    int next() override { return reader_.next(); }

  private:
    int descriptor_;
    DescriptorReader reader_;
};

// Written as it goes; write errors are not reported and disturb nothing later.
class StreamOutputFile : public OutputFile {
  public:
    StreamOutputFile(std::FILE* stream, bool owned) : stream_(stream), owned_(owned) {}
    ~StreamOutputFile() override { close(); }
    void write(std::string_view bytes) override {
        if (stream_) std::fwrite(bytes.data(), 1, bytes.size(), stream_);
    }
    void close() override {
        if (!stream_) return;
        if (owned_)
            std::fclose(stream_);
        else
            std::fflush(stream_);
        stream_ = nullptr;
    }

  private:
    std::FILE* stream_;
    bool owned_;
};

// Written beside the file it replaces, and renamed over it only once complete. A signal that
// ends the program abandons it: the program ends at once, as it would have ended before the
// save, and the old file stays.
class ReplacingOutputFile : public OutputFile {
  public:
    ReplacingOutputFile(std::FILE* stream, std::string temporary, std::string target)
        : stream_(stream), temporary_(std::move(temporary)), target_(std::move(target)) {}
    // Dropped without close, the text is not complete (the save was abandoned): the old file
    // stays as it was.
    ~ReplacingOutputFile() override {
        if (!stream_) return;
        std::fclose(stream_);
        std::remove(temporary_.c_str());
    }
    void write(std::string_view bytes) override {
        if (!stream_) return;
        if (int code = endingCode()) throw ProgramExit{code};
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) failed_ = true;
    }
    void close() override {
        if (!stream_) return;
        if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) failed_ = true;
        if (std::fclose(stream_) != 0) failed_ = true;
        stream_ = nullptr;
        if (failed_ || std::rename(temporary_.c_str(), target_.c_str()) != 0)
            std::remove(temporary_.c_str());
    }

  private:
    std::FILE* stream_;
    std::string temporary_;
    std::string target_;
    bool failed_ = false;
};

// The folder part of a path, with its last slash; empty for a name in the working folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file that a path names once its symbolic links are followed, which is the file that a
// save replaces; a link to nothing names the file that writing through it would create.
// Nothing for a loop of links.
std::optional<std::string> followLinks(std::string path) {
    // As many as the host's own lookup follows.
    constexpr int MostLinks = 40;
    for (int i = 0; i < MostLinks; ++i) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) == sizeof target) return std::nullopt;
        std::string next(target, static_cast<size_t>(length));
        path = next.front() == '/' ? next : folderOf(path) + next;
    }
    return std::nullopt;
}

// Beside the target, hidden, and recognisably the interpreter's: .NAME.velk-tmp-XXXXXX.
std::string temporaryBeside(const std::string& target) {
    std::string folder = folderOf(target);
    return folder + "." + target.substr(folder.size()) + ".velk-tmp-XXXXXX";
}

// A new file's permissions, as the host's own programs would give it: all that the umask
// leaves of read and write for everyone.
mode_t creationMode() {
#ifdef __EMSCRIPTEN__
    // Under node the C library's umask is emscripten's own, which starts by masking everything
    // and would leave the file unreadable to all; node's process has the user's. Where node
    // cannot tell it, the usual 022.
    mode_t mask = static_cast<mode_t>(EM_ASM_INT({
        try {
            const mask = process.umask(0o22);
            process.umask(mask);
            return mask;
        } catch {
            return 0o22;
        }
    }));
#else
    mode_t mask = ::umask(0);
    ::umask(mask);
#endif
    return 0666 & ~mask;
}

} // namespace

std::unique_ptr<InputFile> openHostFile(std::string_view name) {
    if (!nameTheHostCanTake(name)) return nullptr;
    std::string path(name);
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<HostInputFile>(descriptor);
}

std::unique_ptr<OutputFile> createHostFile(std::string_view name, bool replaceWhenComplete) {
    if (!nameTheHostCanTake(name)) return nullptr;
    std::optional<std::string> target = followLinks(std::string(name));
    if (!target) return nullptr;
    const std::string& path = *target;
    struct stat status {};
    bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) return nullptr;
    // A file that may not be written is not replaced either, though the folder would allow it.
    if (exists && ::access(path.c_str(), W_OK) != 0) return nullptr;
    // Devices and pipes cannot be replaced; they are written directly.
    if (replaceWhenComplete && (!exists || S_ISREG(status.st_mode))) {
        std::string temporary = temporaryBeside(path);
        int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0) return nullptr;
        // The replaced file keeps its owner where the host allows it (a save by root, say);
        // where it does not, the new file is the user's own, as any file that the user writes.
        // Its permissions are the old file's, set after the owner, whose change clears some.
        if (exists) std::ignore = ::fchown(descriptor, status.st_uid, status.st_gid);
        ::fchmod(descriptor, exists ? (status.st_mode & 07777) : creationMode());
        std::FILE* stream = ::fdopen(descriptor, "wb");
        if (!stream) {
            ::close(descriptor);
            std::remove(temporary.c_str());
            return nullptr;
        }
        return std::make_unique<ReplacingOutputFile>(stream, std::move(temporary), path);
    }
    std::FILE* stream = std::fopen(path.c_str(), "wbe");
    if (!stream) return nullptr;
    return std::make_unique<StreamOutputFile>(stream, true);
}

std::FILE* createAboveStandardFiles(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    if (descriptor <= STDERR_FILENO) {
        int above = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(descriptor);
        if (above < 0) return nullptr;
        descriptor = above;
    }
    std::FILE* stream = ::fdopen(descriptor, "w");
    if (!stream) ::close(descriptor);
    return stream;
}

std::unique_ptr<OutputFile> streamOutput(std::FILE* stream) {
    return std::make_unique<StreamOutputFile>(stream, false);
}

bool closeCompleted(std::FILE* file) {
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

} // namespace velk
