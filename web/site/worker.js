// The interpreter's worker: makes the WebAssembly module, gives it the page's files and runs it.
// The interpreter blocks here while it waits for a key and while it runs, so everything it hears
// from the page comes through memory shared with the page: the key queue and the requests below,
// which the interpreter looks at from time to time as it runs.
importScripts("key_queue.js", "velk.js");

const { Written, Read, Waiting, Interrupt, Attention, Backlog, Ring, RingSize } = self.KeyQueue;

let keys;

// The requests as velk_page_poll answers them: interrupt 1, attention 2.
function poll() {
  return Atomics.exchange(keys, Interrupt, 0) | (Atomics.exchange(keys, Attention, 0) << 1);
}

// A Ctrl-C that came too late for the step it was meant for is dropped.
function waitKey() {
  Atomics.store(keys, Interrupt, 0);
  for (;;) {
    const read = Atomics.load(keys, Read);
    const written = Atomics.load(keys, Written);
    if (read !== written) {
      const key = Atomics.load(keys, Ring + (read % RingSize));
      Atomics.store(keys, Read, read + 1);
      // There is room now for the keys that the page holds back.
      if (Atomics.exchange(keys, Backlog, 0) === 1) postMessage({ room: true });
      return key;
    }
    Atomics.store(keys, Waiting, 1);
    Atomics.wait(keys, Written, written);
    Atomics.store(keys, Waiting, 0);
  }
}

// Names are the bytes of DOS names, carried as strings of one character a byte.
function putFile(module, name, bytes) {
  const at = module._malloc(name.length + bytes.length + 1);
  for (let i = 0; i < name.length; ++i) module.HEAPU8[at + i] = name.charCodeAt(i);
  module.HEAPU8.set(bytes, at + name.length);
  module._velk_page_put_file(at, name.length, at + name.length, bytes.length);
  module._free(at);
}

onmessage = async ({ data }) => {
  keys = new Int32Array(data.keys);
  const module = await createVelk({
    velkPage: {
      poll,
      waitKey,
      // With the keys read so far, so that the page can tell the frame that follows its keys.
      frame: (frame, status, waiting) =>
        postMessage({ frame, status, waiting, keysRead: Atomics.load(keys, Read) }, [frame.buffer]),
      transcript: (text) => postMessage({ transcript: text }),
      fileSaved: (name, bytes) =>
        postMessage({ saved: String.fromCharCode(...name), bytes }, [bytes.buffer]),
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  for (const [name, bytes] of data.files) putFile(module, name, bytes);
  const start = data.start || "";
  const at = module._malloc(start.length + 1);
  for (let i = 0; i < start.length; ++i) module.HEAPU8[at + i] = start.charCodeAt(i);
  const code = module._velk_page_run(at, start.length, data.heap || 0);
  postMessage({ ended: code });
};
