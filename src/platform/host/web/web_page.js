// web_page.js -- the functions the web host calls on the page's side
// (an Emscripten JavaScript library).  Each hands over to the page
// controller of page.js, which keeps the canvas, the sound and the input.
mergeInto(LibraryManager.library, {
  web_page_open: function () {
    return typeof document !== 'undefined' && Module.page ? (Module.page.open(), 1) : 0;
  },
  web_page_close: function (status) { Module.page.stopped(status); },
  web_page_sleep__deps: ['$Asyncify'],
  web_page_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { Module.page.sleep(ms, wakeUp); });
  },
  web_page_draw: function (rgba, pw, ph, x, y, w, h) { Module.page.draw(HEAPU8, rgba, pw, ph, x, y, w, h); },
  web_page_sound: function (samples, count) {
    return Module.page.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
  },
  web_page_input: function (events, max) { return Module.page.input(HEAP32, events >> 2, max); },
  web_page_mouse_mode: function (mode) { Module.page.mouseMode(mode); },
  web_page_download__deps: ['$FS'],
  web_page_download: function (path, name) {
    Module.page.download(FS.readFile(UTF8ToString(path)), UTF8ToString(name));
  },
  web_page_say: function (line) { Module.page.say(UTF8ToString(line)); },
  // A save's fsync: the page keeps the player's folder in IndexedDB in the
  // background (page.save), so the game never stops for the browser's
  // storage; a save that fails there is said on the page.  (Emscripten's
  // own waits for a whole round of IndexedDB, twice a save.)
  fd_sync: function (fd) {
    Module.page.save();
    return 0;
  },
});
