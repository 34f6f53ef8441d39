// The services of page_services.hpp: the worker (worker.js) passes its own handlers in
// Module.velkPage when it makes the module.
mergeInto(LibraryManager.library, {
  velk_page_poll: function () {
    return Module.velkPage.poll();
  },
  velk_page_wait_key: function () {
    return Module.velkPage.waitKey();
  },
  velk_page_frame: function (frame, length, status, waiting) {
    Module.velkPage.frame(HEAPU8.slice(frame, frame + length), UTF8ToString(status), !!waiting);
  },
  velk_page_transcript: function (text, length) {
    Module.velkPage.transcript(UTF8ToString(text, length));
  },
  velk_page_file_saved: function (name, nameLength, bytes, length) {
    Module.velkPage.fileSaved(HEAPU8.slice(name, name + nameLength), HEAPU8.slice(bytes, bytes + length));
  },
});
