// BrowserFrontEnd: frames for the page at most about 30 times a second while a program runs and
// always when it waits for a key; keys from the shared queue.
#include "page/browser_front_end.hpp"

#include <emscripten.h>

#include "core/limits.hpp"
#include "machine/cp437.hpp"
#include "machine/screen_model.hpp"
#include "page/page_services.hpp"

namespace velk {

namespace {

constexpr double FrameIntervalMilliseconds = 1000.0 / 30;

// A frame as the page reads it: the mode, the cursor and whether a key is awaited, the 320 text
// cells, the 240 x 64 pixels eight to a byte (the leftmost in the top bit), then the box's title
// and text, each after its length.
std::string encodeFrame(const ScreenModel& screen, const Box* box, bool waiting) {
    std::string frame;
    frame += static_cast<char>(screen.inGraphicsMode() ? 1 : 0);
    frame += static_cast<char>(screen.cursorColumn());
    frame += static_cast<char>(screen.cursorRow());
    frame += static_cast<char>(waiting ? 1 : 0);
    for (int row = 1; row <= ScreenModel::Rows; ++row)
        frame += screen.rowBytes(row);
    for (int y = 0; y < ScreenModel::PixelHeight; ++y) {
        for (int x = 0; x < ScreenModel::PixelWidth; x += 8) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= (screen.pixel(x + bit, y) ? 0x80u : 0u) >> bit;
            frame += static_cast<char>(byte);
        }
    }
    std::string title = box ? box->title : "";
    std::string text = box ? box->text : "";
    frame += static_cast<char>(box ? 1 : 0);
    frame += static_cast<char>(title.size());
    frame += title;
    frame += static_cast<char>(text.size());
    frame += text;
    return frame;
}

// What tells one box from another, or from none.
std::string boxKey(const Box* box) {
    return box ? "1" + box->title + '\0' + box->text : "";
}

} // namespace

std::string BrowserFrontEnd::statusLine() const {
    std::string line = QuitHint;
    std::string message = lastError_;
    if (message.empty() && runningNotice_) message = RunningNotice;
    if (!message.empty()) line += "    " + message;
    return line;
}

void BrowserFrontEnd::sendFrame(const ScreenModel& screen, const Box* box, bool waiting) {
    std::string frame = encodeFrame(screen, box, waiting);
    std::string status = cp437ToUtf8(statusLine());
    velk_page_frame(frame.data(), static_cast<int>(frame.size()), status.c_str(), waiting);
    lastFrame_ = emscripten_get_now();
    sentGeneration_ = screen.generation();
    sentBox_ = boxKey(box);
    sentStatus_ = status;
}

// A Ctrl-C that came as the step ended, too late to interrupt it, is dropped: the step it was
// meant for is over, and the next one must not be cut short for it.
std::optional<uint8_t> BrowserFrontEnd::nextKey(const ScreenModel& screen, const Box* box) {
    Interruption::take();
    runningNotice_ = false;
    sendFrame(screen, box, true);
    int key = velk_page_wait_key();
    lastError_.clear();
    lastKey_ = emscripten_get_now();
    return static_cast<uint8_t>(key);
}

void BrowserFrontEnd::messageBoxShown(const Box& box) {
    lastError_ = box.origin.empty() ? box.text : box.origin + ": " + box.text;
}

// Asked for by the page while a program runs: the screen as it is now, and after a second
// without a key the notice that Ctrl-C interrupts.
void BrowserFrontEnd::running(const ScreenModel& screen, const Box* box) {
    double now = emscripten_get_now();
    if (!runningNotice_ && now - lastKey_ >= static_cast<double>(RunningNoticeAfter.count()))
        runningNotice_ = true;
    flush(screen, box);
}

void BrowserFrontEnd::flush(const ScreenModel& screen, const Box* box) {
    if (screen.generation() != sentGeneration_ || boxKey(box) != sentBox_ ||
        cp437ToUtf8(statusLine()) != sentStatus_)
        sendFrame(screen, box, false);
}

void BrowserFrontEnd::transcriptWritten(std::string_view text) {
    velk_page_transcript(text.data(), static_cast<int>(text.size()));
}

void BrowserFrontEnd::screenChanged(const ScreenModel& screen, const Box* box) {
    if (emscripten_get_now() - lastFrame_ < FrameIntervalMilliseconds) return;
    sendFrame(screen, box, false);
}

} // namespace velk
