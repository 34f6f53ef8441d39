// The web page in Debian's Chromium, typed into as a user types: its screen against the native
// interpreter's --screen dump for the same keys, its files across a reload, a shared link, and
// the service worker that stands in for the headers on a plain static host.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { artifacts, nativeScreen, openPage, root, screenOf, serve, startBrowser, typeInto } from "./driver.mjs";

let browser;
let server;

before(async () => {
  browser = await startBrowser();
  server = await serve();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

// Each program typed into a fresh page gives the final screen that velk --screen gives for the
// same keys. `native` is what the native run is given instead, where a key of the page's has no
// headless equivalent: Ctrl-C abandons the looping step, which leaves the stack as it was.
const Parity = [
  { name: "arithmetic", keys: "3 4 + dup * 2 /\r" },
  { name: "an error", keys: "1 0 / foo 5\r" },
  { name: "words", keys: "words\r" },
  { name: "graphics", keys: "graphics 1 [ 0 0 ] [ 239 63 ] line 1 [ 20 10 ] plot 1 [ 239 0 ] [ 0 63 ] line key\r" },
  { name: "a loop interrupted", keys: "1 2 +\r[ 0 ] until\r", interrupt: true, then: "4 *\r", native: "1 2 +\r4 *\r" },
  { name: "exec runs nothing", keys: "\"/bin/sh\" \"-c true\" exec 5\r" },
  { name: "strings and vectors", keys: "\"Hello, \" \"world\" join [ 1 2 3 ] 10 * size\r" },
];

describe("the page and the native interpreter", () => {
  for (const program of Parity) {
    test(`show the same screen: ${program.name}`, async () => {
      const { page, context } = await openPage(browser, server.url);
      await typeInto(page, program.keys);
      if (program.interrupt) {
        await page.waitForFunction(() => document.getElementById("status").textContent.includes("Ctrl-C"));
        await page.keyboard.press("Control+C");
        await page.waitForFunction(() => document.getElementById("status").textContent.includes("Interrupted"));
        await typeInto(page, program.then);
      }
      const native = nativeScreen(["--screen"], program.native ?? program.keys);
      assert.equal(await screenOf(page), native);
      await context.close();
    });
  }
});

describe("the page", () => {
  test("shows 7 over the rule line and the memory line, in the palmtop's colours", async () => {
    const { page, context } = await openPage(browser, server.url);
    await typeInto(page, "3 4 +\r");
    const rows = (await screenOf(page)).split("\n");
    assert.equal(rows[4], " ".repeat(38) + "7");
    assert.equal(rows[5], "\u2500".repeat(40));
    assert.match(rows[7], /^Memory: \d+, max: \d+$/);
    const { glass, inkShown } = await page.evaluate(async () => {
      const { Glass, Ink } = await import("./lcd.js");
      const canvas = document.getElementById("lcd");
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      let ink = false;
      for (let at = 0; at < pixels.length && !ink; at += 4)
        ink = pixels[at] === Ink[0] && pixels[at + 1] === Ink[1] && pixels[at + 2] === Ink[2];
      return { glass: [...pixels.slice(0, 3)].join() === Glass.join(), inkShown: ink };
    });
    assert.ok(glass, "the glass colour around the screen");
    assert.ok(inkShown, "the ink colour of the text");
    fs.mkdirSync(artifacts, { recursive: true });
    const shot = path.join(artifacts, "page-3-4-plus.png");
    await page.screenshot({ path: shot });
    console.log(`screenshot: ${shot}`);
    await context.close();
  });

  test("keeps what a program saves across a reload, runs it and downloads it", async () => {
    const { page, context } = await openPage(browser, server.url);
    const save = "[ dup * ] \"sq\" -> 3 \"three\" -> \"mine.vlk\" save\r";
    await typeInto(page, save);
    await screenOf(page);
    await page.evaluate(() => window.velkPage.stored());
    await page.reload();
    await page.waitForFunction(() => window.velkPage?.session.frame?.waiting);
    const item = page.locator("#files li", { hasText: "mine.vlk" });
    await item.waitFor();
    const download = page.waitForEvent("download");
    await item.getByText("download").click();
    const saved = fs.readFileSync(await (await download).path(), "latin1");
    await item.getByRole("button", { name: "run" }).click();
    await typeInto(page, "three sq\r");
    // Natively: the same save in a folder of its own, then velk FILE with the same keys.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "velk-web-"));
    nativeScreen([], save, folder);
    assert.equal(saved, fs.readFileSync(path.join(folder, "mine.vlk"), "latin1"));
    assert.equal(await screenOf(page), nativeScreen(["--screen", path.join(folder, "mine.vlk")], "three sq\r"));
    fs.rmSync(folder, { recursive: true });
    await context.close();
  });

  test("opens a shared link of the graphics demo with the demo running", async () => {
    const demo = path.join(root, "examples", "graphics-demo.vlk");
    const source = zlib.deflateRawSync(fs.readFileSync(demo)).toString("base64url");
    const link = `${server.url}#name=graphics-demo.vlk&vlk=${source}`;
    const { page, context } = await openPage(browser, link);
    const expected = nativeScreen(["--screen", demo], "");
    assert.equal(await screenOf(page), expected);
    // The page's own link for the file opens the same.
    const own = await page.evaluate(async (bytes) => window.velkPage.linkFor("graphics-demo.vlk", new Uint8Array(bytes)), [...fs.readFileSync(demo)]);
    const second = await openPage(browser, own);
    assert.equal(await screenOf(second.page), expected);
    await second.context.close();
    await context.close();
  });

  test("loses none of the keys typed far ahead of the interpreter", async () => {
    const { page, context } = await openPage(browser, server.url);
    // More than twice what the queue holds, typed at once while a step runs.
    const keys = "1 2 +\r" + "7 ".repeat(1500) + "depth\r";
    await page.evaluate((codes) => window.velkPage.typeKeys(codes), [...keys].map((c) => c.charCodeAt(0)));
    const screen = await screenOf(page);
    assert.match(screen.split("\n")[4], /^ +1501$/);
    assert.equal(screen, nativeScreen(["--screen"], keys));
    await context.close();
  });

  test("starts a shared link opened in a tab that already shows the page", async () => {
    const demo = path.join(root, "examples", "graphics-demo.vlk");
    const source = zlib.deflateRawSync(fs.readFileSync(demo)).toString("base64url");
    const { page, context } = await openPage(browser, server.url);
    await typeInto(page, "3 4 +\r");
    await screenOf(page);
    await page.evaluate((hash) => (location.hash = hash), `name=graphics-demo.vlk&vlk=${source}`);
    await page.waitForFunction(() => window.velkPage.session.program === "graphics-demo.vlk");
    assert.equal(await screenOf(page), nativeScreen(["--screen", demo], ""));
    await context.close();
  });

  // The keys as the palmtop's DOS gives them: a character's code, 0 and the scan code for a key
  // without one, nothing for a key it lacks. Escape, which ends the session, comes last (and
  // so Ctrl-[, the same key, is left out).
  const KeyCodes = [
    ["Control+C", [3]], ["Control+A", [1]], ["Control+Z", [26]], ["Control+Backslash", [28]],
    ["Control+BracketRight", [29]], ["Control+Space", [0, 0x03]],
    ["ArrowUp", [0, 0x48]], ["ArrowDown", [0, 0x50]], ["ArrowLeft", [0, 0x4b]], ["ArrowRight", [0, 0x4d]],
    ["Home", [0, 0x47]], ["End", [0, 0x4f]], ["PageUp", [0, 0x49]], ["PageDown", [0, 0x51]],
    ["Insert", [0, 0x52]], ["Delete", [0, 0x53]], ["F1", [0, 0x3b]], ["F5", [0, 0x3f]], ["F10", [0, 0x44]],
    ["F12", []], ["Alt+X", []], ["Shift+Tab", [0, 0x0f]], ["Tab", [9]], ["Backspace", [8]],
    ["a", [97]], ["Shift+A", [65]], ["Enter", [13]], ["Escape", [27]],
  ];

  test("gives each key the DOS codes of the palmtop", async () => {
    const { page, context } = await openPage(browser, server.url);
    await page.focus("#lcd");
    const typed = () => page.evaluate(() => {
      const { session } = window.velkPage;
      return Atomics.load(session.keys, self.KeyQueue.Written) + session.backlog.length;
    });
    for (const [key, expected] of KeyCodes) {
      const before = await typed();
      await page.keyboard.press(key);
      const codes = await page.evaluate(([from, to]) => {
        const { session } = window.velkPage;
        const { Ring, RingSize } = self.KeyQueue;
        const written = Atomics.load(session.keys, self.KeyQueue.Written);
        const all = [];
        for (let at = from; at < Math.min(to, written); ++at) all.push(Atomics.load(session.keys, Ring + (at % RingSize)));
        return [...all, ...session.backlog.slice(0, Math.max(0, to - written))];
      }, [before, await typed()]);
      assert.deepEqual(codes, expected, key);
    }
    await context.close();
  });

  test("draws a message box on the screen", async () => {
    const { page, context } = await openPage(browser, server.url);
    await typeInto(page, "nosuchword\r");
    await screenOf(page);
    // The canvas is painted on the next animation frame after the frame arrives: read it until
    // the box is there, for a while.
    const readCanvas = () => page.evaluate(async () => {
      const { FontWidth, FontHeight, Margin, TextScale, Glyphs, Ink } = await import("./lcd.js");
      const frame = window.velkPage.session.frame;
      const canvas = document.getElementById("lcd");
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const glyphRow = Math.ceil(FontWidth / 8);
      // Each text cell as drawn on the canvas, and as its byte's glyph would draw it.
      const cells = [];
      for (let row = 0; row < 8; ++row) {
        for (let column = 0; column < 40; ++column) {
          let drawn = "";
          for (let y = 0; y < FontHeight; ++y) {
            for (let x = 0; x < FontWidth; ++x) {
              const px = Math.floor((Margin + column * FontWidth + x + 0.5) * TextScale);
              const py = Math.floor((Margin + row * FontHeight + y + 0.5) * TextScale);
              const at = (py * canvas.width + px) * 4;
              drawn += pixels[at] === Ink[0] && pixels[at + 1] === Ink[1] && pixels[at + 2] === Ink[2] ? "#" : ".";
            }
          }
          cells.push(drawn);
        }
      }
      const glyphs = [];
      for (let byte = 0; byte < 256; ++byte) {
        let ink = "";
        for (let y = 0; y < FontHeight; ++y)
          for (let x = 0; x < FontWidth; ++x)
            ink += Glyphs[byte * FontHeight * glyphRow + y * glyphRow + (x >> 3)] & (0x80 >> (x & 7)) ? "#" : ".";
        glyphs.push(ink);
      }
      return { text: frame.box && String.fromCharCode(...frame.box.text), cells, glyphs };
    });
    let text, cells, glyphs, left, right, shows;
    for (let attempt = 0; attempt < 30; ++attempt) {
      ({ text, cells, glyphs } = await readCanvas());
      assert.ok(text, "a box in the frame");
      // A one-line box is centred: its text with a blank and the frame's line on each side, on
      // the three middle rows.
      const width = text.length + 4;
      left = Math.floor((40 - width) / 2);
      right = left + width - 1;
      shows = (row, column, byte) => cells[row * 40 + column] === glyphs[byte];
      if (shows(2, left, 218)) break;
      await page.waitForTimeout(100);
    }
    assert.ok(shows(2, left, 218) && shows(2, right, 191) && shows(4, left, 192) && shows(4, right, 217), "the corners");
    assert.ok(shows(2, left + 1, 196) && shows(3, left, 179) && shows(3, right, 179), "the edges");
    assert.ok(shows(3, left + 1, 32) && shows(3, right - 1, 32), "the padding");
    [...text].forEach((c, i) => assert.ok(shows(3, left + 2 + i, c.charCodeAt(0)), `the text at ${i}`));
    await context.close();
  });

  test("works from a plain static host through its service worker", async () => {
    const plain = await serve(["--plain"]);
    try {
      const { page, context } = await openPage(browser, plain.url);
      assert.ok(await page.evaluate(() => self.crossOriginIsolated));
      await typeInto(page, "6 7 *\r");
      assert.equal((await screenOf(page)).split("\n")[4].trim(), "42");
      await context.close();
    } finally {
      plain.stop();
    }
  });
});
