// The page: the palmtop's LCD on a canvas, its keyboard, the status line and the transcript,
// and the DOS files kept in the browser. The interpreter itself runs in a worker (worker.js).
import * as Lcd from "./lcd.js";

const Columns = 40;
const Rows = 8;
const PixelWidth = 240;
const PixelHeight = 64;
// In graphics mode a text cell is 6 x 8 pixels: 40 of them across the 240.
const GraphicsCellWidth = 6;
const FramesPerSecond = 30;

// The key queue shared with the worker (key_queue.js, loaded before this module).
const { Written, Read, Waiting, Interrupt, Attention, Backlog, Ring, RingSize } = self.KeyQueue;

const canvas = document.getElementById("lcd");
const context = canvas.getContext("2d");
const statusLine = document.getElementById("status");
const transcript = document.getElementById("transcript");
const fileList = document.getElementById("files");
const shareField = document.getElementById("share-link");

// ----- Code page 437 -----

const byteOfCharacter = new Map(Lcd.CodePage.map((codePoint, byte) => [codePoint, byte]));
// The printable ASCII characters are themselves; a few control bytes show as symbols.
for (let byte = 32; byte < 127; ++byte) byteOfCharacter.set(byte, byte);

function dosName(text) {
  return Array.from(text, (c) => String.fromCharCode(byteOfCharacter.get(c.codePointAt(0)) ?? 63)).join("");
}

function shownName(name) {
  return Array.from(name, (c) => String.fromCodePoint(Lcd.CodePage[c.charCodeAt(0)])).join("");
}

function bytesOf(binary) {
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// ----- The files, in IndexedDB -----

const database = new Promise((resolve, reject) => {
  const request = indexedDB.open("velk", 1);
  request.onupgradeneeded = () => request.result.createObjectStore("files");
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});

async function transaction(mode, work) {
  const db = await database;
  return new Promise((resolve, reject) => {
    const done = db.transaction("files", mode);
    const result = work(done.objectStore("files"));
    done.oncomplete = () => resolve(result.result);
    done.onerror = () => reject(done.error);
  });
}

const files = new Map(); // DOS name (one character a byte) -> Uint8Array

async function loadFiles() {
  const db = await database;
  await new Promise((resolve, reject) => {
    const cursor = db.transaction("files").objectStore("files").openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at) return resolve();
      files.set(at.key, at.value);
      at.continue();
    };
    cursor.onerror = () => reject(cursor.error);
  });
}

// The writes still under way, which a reload would cut short.
let writes = Promise.resolve();

function keepFile(name, bytes) {
  files.set(name, bytes);
  listFiles();
  const written = transaction("readwrite", (store) => store.put(bytes, name));
  writes = writes.then(() => written);
  return written;
}

function removeFile(name) {
  files.delete(name);
  listFiles();
  return transaction("readwrite", (store) => store.delete(name));
}

function listFiles() {
  fileList.replaceChildren();
  for (const name of [...files.keys()].sort()) {
    const item = document.createElement("li");
    const label = document.createElement("span");
    label.textContent = `${shownName(name)} (${files.get(name).length} bytes)`;
    const download = document.createElement("a");
    download.textContent = "download";
    download.href = "#";
    download.addEventListener("click", (event) => {
      event.preventDefault();
      downloadFile(name);
    });
    const share = button("link", () => shareFile(name));
    const run = button("run", () => restart(name));
    const remove = button("delete", () => removeFile(name));
    item.append(label, " ", download, " ", share, " ", run, " ", remove);
    fileList.append(item);
  }
}

function button(text, action) {
  const made = document.createElement("button");
  made.textContent = text;
  made.addEventListener("click", action);
  return made;
}

function downloadFile(name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([files.get(name)], { type: "text/plain" }));
  link.download = shownName(name).replace(/[\/\\]/g, "_");
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// ----- Links that share a program -----

// The fragment holds the file's name and its bytes compressed with the browser's own deflate,
// in base64url: #name=...&vlk=..., and &heap=BYTES for a heap other than the palmtop's, as
// velk's --heap; nothing is sent anywhere.
async function compressed(bytes, format, decompress) {
  const stream = new Blob([bytes]).stream().pipeThrough(
    decompress ? new DecompressionStream(format) : new CompressionStream(format));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  return bytesOf(atob(text.replace(/-/g, "+").replace(/_/g, "/")));
}

async function linkFor(name, bytes) {
  const source = base64url(await compressed(bytes, "deflate-raw", false));
  const url = new URL(location.href);
  url.hash = `name=${encodeURIComponent(shownName(name))}&vlk=${source}`;
  return url.href;
}

async function shareFile(name) {
  shareField.value = await linkFor(name, files.get(name));
  shareField.hidden = false;
  shareField.select();
  navigator.clipboard?.writeText(shareField.value).catch(() => {});
}

async function sharedProgram() {
  const fields = new URLSearchParams(location.hash.slice(1));
  if (!fields.has("vlk")) return null;
  try {
    const bytes = await compressed(fromBase64url(fields.get("vlk")), "deflate-raw", true);
    return { name: dosName(fields.get("name") || "shared.vlk"), bytes, heap: Number(fields.get("heap")) || 0 };
  } catch {
    return null;
  }
}

// ----- The screen -----

const glyphBytes = Lcd.FontHeight * Math.ceil(Lcd.FontWidth / 8);

function glyphInk(byte, x, y) {
  const row = Lcd.Glyphs[byte * glyphBytes + y * Math.ceil(Lcd.FontWidth / 8) + (x >> 3)];
  return (row & (0x80 >> (x & 7))) !== 0;
}

function decodeFrame(bytes) {
  let at = 0;
  const frame = {
    graphics: bytes[at++] === 1,
    cursorColumn: bytes[at++],
    cursorRow: bytes[at++],
    waiting: bytes[at++] === 1,
  };
  frame.cells = bytes.slice(at, at + Columns * Rows);
  at += Columns * Rows;
  frame.pixels = bytes.slice(at, at + (PixelWidth / 8) * PixelHeight);
  at += (PixelWidth / 8) * PixelHeight;
  const hasBox = bytes[at++] === 1;
  const titleLength = bytes[at++];
  const title = bytes.slice(at, at + titleLength);
  at += titleLength;
  const textLength = bytes[at++];
  const text = bytes.slice(at, at + textLength);
  frame.box = hasBox ? { title, text } : null;
  return frame;
}

// The box over the screen as the cells it covers, as the palmtop draws it: a single-line frame
// with the title in its top edge, one cell of padding, the text in lines of the screen's width.
const Frame = { across: 196, down: 179, topLeft: 218, topRight: 191, bottomLeft: 192, bottomRight: 217 };
const FrameWidth = 1;
const BoxPadding = 1;

function boxCells(box) {
  const widest = Columns - 2 * (FrameWidth + BoxPadding);
  const titleWidth = box.title.length ? box.title.length + 2 : 0;
  const inner = Math.max(1, Math.min(widest, Math.max(box.text.length, titleWidth)));
  const lines = [];
  for (let start = 0; start < box.text.length; start += inner) lines.push(box.text.slice(start, start + inner));
  if (!lines.length) lines.push(new Uint8Array());
  const width = inner + 2 * (FrameWidth + BoxPadding);
  const height = lines.length + 2 * FrameWidth;
  const top = Math.max(0, Math.floor((Rows - height) / 2));
  const left = Math.floor((Columns - width) / 2);
  const cells = new Map(); // row * Columns + column (from 0) -> byte
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      let byte = 32;
      const edgeY = y === 0 || y === height - 1;
      const edgeX = x === 0 || x === width - 1;
      if (edgeY && edgeX) byte = y === 0 ? (x === 0 ? Frame.topLeft : Frame.topRight) : x === 0 ? Frame.bottomLeft : Frame.bottomRight;
      else if (edgeY) byte = Frame.across;
      else if (edgeX) byte = Frame.down;
      else if (x >= FrameWidth + BoxPadding && x - FrameWidth - BoxPadding < lines[y - 1].length) byte = lines[y - 1][x - FrameWidth - BoxPadding];
      cells.set((top + y) * Columns + left + x, byte);
    }
  }
  if (box.title.length) {
    const shown = [32, ...box.title, 32].slice(0, width - 2);
    const start = left + Math.floor((width - shown.length) / 2);
    shown.forEach((byte, i) => cells.set(top * Columns + start + i, byte));
  }
  return cells;
}

function render(frame) {
  const cellWidth = frame.graphics ? GraphicsCellWidth : Lcd.FontWidth;
  const cellHeight = frame.graphics ? PixelHeight / Rows : Lcd.FontHeight;
  const width = Columns * cellWidth + 2 * Lcd.Margin;
  const height = Rows * cellHeight + 2 * Lcd.Margin;
  const scale = frame.graphics ? Lcd.GraphicsScale : Lcd.TextScale;
  const image = new ImageData(width, height);
  const paint = (x, y, rgb) => {
    const at = ((Lcd.Margin + y) * width + Lcd.Margin + x) * 4;
    image.data[at] = rgb[0];
    image.data[at + 1] = rgb[1];
    image.data[at + 2] = rgb[2];
  };
  for (let at = 0; at < image.data.length; at += 4) {
    image.data.set(Lcd.Glass, at);
    image.data[at + 3] = 255;
  }
  if (frame.graphics) {
    for (let y = 0; y < PixelHeight; ++y)
      for (let x = 0; x < PixelWidth; ++x)
        if (frame.pixels[y * (PixelWidth / 8) + (x >> 3)] & (0x80 >> (x & 7))) paint(x, y, Lcd.Ink);
  }
  const box = frame.box ? boxCells(frame.box) : new Map();
  for (let row = 0; row < Rows; ++row) {
    for (let column = 0; column < Columns; ++column) {
      const covered = box.has(row * Columns + column);
      const byte = covered ? box.get(row * Columns + column) : frame.cells[row * Columns + column];
      if (!covered && (byte === 0 || byte === 32)) continue;
      // Graphics mode shows its text cells over the pixels, the glyphs squeezed into 6 columns.
      for (let y = 0; y < cellHeight; ++y) {
        for (let x = 0; x < cellWidth; ++x) {
          const inked = glyphInk(byte, Math.floor((x * Lcd.FontWidth) / cellWidth), Math.floor((y * Lcd.FontHeight) / cellHeight));
          if (inked || covered) paint(column * cellWidth + x, row * cellHeight + y, inked ? Lcd.Ink : Lcd.Glass);
        }
      }
    }
  }
  // While a key is awaited the cursor shows as a line low in its cell, as the DOS cursor does.
  if (frame.waiting && !frame.graphics && !frame.box) {
    for (let x = 0; x < cellWidth; ++x) paint((frame.cursorColumn - 1) * cellWidth + x, frame.cursorRow * cellHeight - 2, Lcd.Ink);
  }
  const picture = new OffscreenCanvas(width, height);
  picture.getContext("2d").putImageData(image, 0, 0);
  canvas.width = width * scale;
  canvas.height = height * scale;
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
}

let pendingFrame = null;
function show(frame) {
  if (!pendingFrame) requestAnimationFrame(() => {
    render(pendingFrame);
    pendingFrame = null;
  });
  pendingFrame = frame;
}

// ----- The transcript -----

function addTranscript(text) {
  const following = transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 4;
  transcript.textContent += text;
  if (transcript.textContent.length > 200000) transcript.textContent = transcript.textContent.slice(-100000);
  if (following) transcript.scrollTop = transcript.scrollHeight;
}

// ----- The interpreter -----

const session = {
  worker: null,
  keys: null,
  backlog: [], // keys typed while the queue was full, passed on as the interpreter reads
  program: "", // the file that the session started with, "" for the standard vocabulary
  ended: null,
  frame: null,
  status: "",
  readyAt: null, // when the page was first ready for keys, from the start of its loading
  waitingAt: null, // when the interpreter last waited for a key
};

let announceReady;
const ready = new Promise((resolve) => (announceReady = resolve));

// start: the file to run as velk FILE does, or "" for the standard vocabulary; heap: as --heap.
function restart(start, extraFiles = [], heap = 0) {
  session.worker?.terminate();
  session.keys = new Int32Array(new SharedArrayBuffer(4 * (Ring + RingSize)));
  session.backlog = [];
  session.program = start;
  session.ended = null;
  session.frame = null;
  transcript.textContent = "";
  const worker = new Worker("worker.js");
  session.worker = worker;
  worker.onmessage = ({ data }) => {
    if (worker !== session.worker) return;
    if (data.frame) {
      session.frame = decodeFrame(data.frame);
      session.frame.keysRead = data.keysRead;
      session.status = data.status;
      statusLine.textContent = data.status;
      show(session.frame);
      if (data.waiting) session.waitingAt = performance.now();
      if (data.waiting && session.readyAt === null) {
        session.readyAt = performance.now();
        performance.mark("velk-ready");
        announceReady();
      }
    } else if (data.room) {
      passKeysOn();
    } else if (data.transcript !== undefined) {
      addTranscript(data.transcript);
    } else if (data.saved !== undefined) {
      keepFile(data.saved, data.bytes);
    } else if (data.ended !== undefined) {
      session.ended = data.ended;
      statusLine.textContent = "The program has ended. Press Enter to start again.";
    }
  };
  const given = new Map(files);
  for (const [name, bytes] of extraFiles) given.set(name, bytes);
  worker.postMessage({ keys: session.keys.buffer, files: [...given], start, heap });
  canvas.focus();
}

function running() {
  return session.keys && session.ended === null && Atomics.load(session.keys, Waiting) === 0;
}

// While a program runs the worker is asked, about 30 times a second, for the screen as it is.
setInterval(() => {
  if (running()) Atomics.store(session.keys, Attention, 1);
}, 1000 / FramesPerSecond);

// Keys typed further ahead of the interpreter than the ring holds wait in the backlog, so that
// none overwrites a key not yet read.
function typeKeys(codes) {
  session.backlog.push(...codes);
  passKeysOn();
}

function passKeysOn() {
  const keys = session.keys;
  if (!session.backlog.length) return;
  // Asked for before the ring's room is measured: any read after that measure tells the page,
  // so that the keys left over are never forgotten.
  Atomics.store(keys, Backlog, 1);
  const read = Atomics.load(keys, Read);
  let written = Atomics.load(keys, Written);
  const room = RingSize - (written - read);
  for (const code of session.backlog.splice(0, room)) {
    Atomics.store(keys, Ring + (written % RingSize), code);
    ++written;
  }
  Atomics.store(keys, Written, written);
  Atomics.notify(keys, Written);
}

// Ctrl-C abandons the running step; while a key is awaited it is the key 3, as on the palmtop.
function interrupt() {
  if (running()) Atomics.store(session.keys, Interrupt, 1);
  else typeKeys([3]);
}

// ----- The keyboard -----

const ExtendedKey = 0;
// Keys without a character of their own: 0 and then the PC scan code.
const ScanCodes = {
  ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d, Home: 0x47, End: 0x4f,
  PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53, Clear: 0x4c,
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
};
const Named = { Enter: [13], Backspace: [8], Escape: [27], Tab: [9] };
const ControlPunctuation = { "[": 27, "\\": 28, "]": 29, "^": 30, _: 31 };
const CtrlAtScanCode = 0x03;

// The keys as the palmtop's DOS delivers them; nothing for a key it has no code for.
function dosKeys(event) {
  if (event.altKey || event.metaKey) return null;
  if (event.key === "Tab" && event.shiftKey) return [ExtendedKey, 0x0f];
  if (Named[event.key]) return Named[event.key];
  if (ScanCodes[event.key]) return [ExtendedKey, ScanCodes[event.key]];
  if (event.ctrlKey) {
    const key = event.key.toLowerCase();
    if (key.length === 1 && key >= "a" && key <= "z") return [key.charCodeAt(0) - 96];
    if (key === "@" || key === " " || key === "2") return [ExtendedKey, CtrlAtScanCode];
    if (ControlPunctuation[key]) return [ControlPunctuation[key]];
    return null;
  }
  if ([...event.key].length !== 1) return null;
  const byte = byteOfCharacter.get(event.key.codePointAt(0));
  return byte === undefined ? null : [byte];
}

canvas.addEventListener("keydown", (event) => {
  const codes = dosKeys(event);
  if (!codes) return;
  event.preventDefault();
  if (session.ended !== null) {
    if (codes[0] === 13) restart("");
    return;
  }
  if (codes.length === 1 && codes[0] === 3) interrupt();
  else typeKeys(codes);
});
canvas.addEventListener("click", () => canvas.focus());

// ----- Buttons -----

document.getElementById("open").addEventListener("change", async (event) => {
  const chosen = event.target.files[0];
  if (!chosen) return;
  const name = dosName(chosen.name).slice(0, 79);
  await keepFile(name, new Uint8Array(await chosen.arrayBuffer()));
  event.target.value = "";
  restart(name);
});
document.getElementById("restart").addEventListener("click", () => restart(""));

// For the tests and the curious: the session and when the page was ready for keys.
window.velkPage = { session, ready, files, linkFor, restart, typeKeys, interrupt, stored: () => writes };

// ----- Start -----

async function startShared() {
  const shared = await sharedProgram();
  if (!shared) return false;
  restart(shared.name, [[shared.name, shared.bytes]], shared.heap);
  return true;
}

async function start() {
  // Until the service worker has made the page cross-origin isolated, there is no shared memory
  // for the keys; isolation.js loads the page again once it is.
  if (!self.crossOriginIsolated) {
    statusLine.textContent = "Waiting for the page to be isolated (serve it with web/serve, or allow its service worker)";
    return;
  }
  await loadFiles();
  listFiles();
  if (!(await startShared())) restart("");
  // A shared link opened in a tab that already shows the page changes only the fragment: the
  // program it holds starts afresh, as it would in a tab of its own.
  addEventListener("hashchange", startShared);
}

start();
