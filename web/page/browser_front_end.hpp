// BrowserFrontEnd: the palmtop's screen in a web page. The interpreter runs in a Web Worker; this
// front end sends the page the frames that it draws, and takes the keys that the page leaves in
// memory shared with the worker.
#pragma once

#include <string>

#include "machine/front_end.hpp"

namespace velk {

class BrowserFrontEnd : public FrontEnd {
  public:
    std::optional<uint8_t> nextKey(const ScreenModel& screen, const Box* box) override;
    void messageBoxShown(const Box& box) override;
    void running(const ScreenModel& screen, const Box* box) override;
    void transcriptWritten(std::string_view text) override;
    void screenChanged(const ScreenModel& screen, const Box* box) override;

    // A frame of the screen that the page has not seen yet, such as the last one of a program
    // that has ended.
    void flush(const ScreenModel& screen, const Box* box);

  private:
    void sendFrame(const ScreenModel& screen, const Box* box, bool waiting);
    std::string statusLine() const;

    double lastFrame_ = 0;
    double lastKey_ = 0;
    uint64_t sentGeneration_ = 0;
    std::string sentBox_;
    std::string sentStatus_;
    bool runningNotice_ = false;
    // The last error, with the file and line it came from, until the next key.
    std::string lastError_;
};

} // namespace velk
