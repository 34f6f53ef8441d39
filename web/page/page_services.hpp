// What the page's worker does for the interpreter, written in JavaScript (page_library.js).
#pragma once

extern "C" {
// What the page asks of the running interpreter, as the bits below; each is asked once.
constexpr int PageAsksInterrupt = 1;
constexpr int PageAsksAttention = 2;
int velk_page_poll();
// Waits for the next key that the page has queued; a byte 0 to 255.
int velk_page_wait_key();
// A frame for the page to draw (as BrowserFrontEnd encodes it), and the status line in UTF-8.
void velk_page_frame(const char* frame, int length, const char* status, bool waiting);
// Lines of the transcript in UTF-8.
void velk_page_transcript(const char* text, int length);
// A file that a program completed, for the page to keep.
void velk_page_file_saved(const char* name, int nameLength, const char* bytes, int length);
}
