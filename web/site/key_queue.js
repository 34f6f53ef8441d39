// The key queue that the page (page.js) fills and the interpreter's worker (worker.js) reads:
// Int32 slots of memory that the two share. A classic script, so that the worker can take it
// with importScripts and the page with a script element.
self.KeyQueue = Object.freeze({
  Written: 0, // keys written so far
  Read: 1, // keys read so far
  Waiting: 2, // 1 while the interpreter waits for a key
  Interrupt: 3, // 1: Ctrl-C was pressed while a program ran
  Attention: 4, // 1: the page would draw the screen as it is
  Backlog: 5, // 1: the page holds keys that the ring had no room for; a read should tell it
  Ring: 8, // the keys, RingSize of them, each at its count modulo RingSize
  RingSize: 1024,
});
