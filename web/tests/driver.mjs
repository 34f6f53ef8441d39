// What the page tests share: the page served on loopback, Chromium driven by playwright-core,
// keys typed into the page, its screen read as velk --screen writes it, and the native velk.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const site = path.join(root, "build-web", "site");
export const artifacts = path.join(root, "build-web", "test-artifacts");
const nativeVelk = process.env.VELK_NATIVE || path.join(root, "build", "velk");

// The user's Chromium: the one that VELK_CHROMIUM names, else the first on the PATH.
function chromiumPath() {
  if (process.env.VELK_CHROMIUM) return process.env.VELK_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no Chromium on the PATH; set VELK_CHROMIUM");
}

// Without the background services, which would only try to reach the network.
export function startBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// The page served as web/serve serves it, on a free port.
export function serve(options = []) {
  const server = spawn("python3", [path.join(root, "web", "serve.py"), "--folder", site, "--port", "0", ...options],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const address = said.match(/http:\/\/\S+/);
      if (address) resolve({ url: address[0], stop: () => server.kill() });
    });
    server.on("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

// The page when its interpreter waits for a key with every key typed so far read, none held
// back in the page's backlog.
async function settled(page) {
  for (;;) {
    try {
      await page.waitForFunction(() => {
        const session = window.velkPage?.session;
        return session?.frame?.waiting && !session.backlog.length &&
          session.frame.keysRead === Atomics.load(session.keys, self.KeyQueue.Written);
      }, null, { timeout: 20000 });
      return;
    } catch (error) {
      // The page may load itself again, under its service worker.
      if (!/context was destroyed|navigation/i.test(String(error))) throw error;
    }
  }
}

export async function openPage(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.goto(url);
  await settled(page);
  return { page, context };
}

// Keys as the user types them: Enter for a carriage return, Escape for 27, the rest as text.
export async function typeInto(page, keys) {
  await page.focus("#lcd");
  for (const part of keys.split(/(\r|\x1b)/)) {
    if (part === "\r") await page.keyboard.press("Enter");
    else if (part === "\x1b") await page.keyboard.press("Escape");
    else if (part) await page.keyboard.type(part);
  }
}

// The page's screen as velk --screen writes it: the 8 text rows in UTF-8 without trailing
// blanks, or the 64 pixel rows of '#' and '.'.
export async function screenOf(page) {
  await settled(page);
  return page.evaluate(async () => {
    const { CodePage } = await import("./lcd.js");
    const frame = window.velkPage.session.frame;
    let out = "";
    if (frame.graphics) {
      for (let y = 0; y < 64; ++y) {
        for (let x = 0; x < 240; ++x) out += frame.pixels[y * 30 + (x >> 3)] & (0x80 >> (x & 7)) ? "#" : ".";
        out += "\n";
      }
      return out;
    }
    for (let row = 0; row < 8; ++row) {
      const cells = [...frame.cells.slice(row * 40, row * 40 + 40)];
      out += cells.map((byte) => String.fromCodePoint(CodePage[byte])).join("").replace(/ +$/, "") + "\n";
    }
    return out;
  });
}

// The native velk's standard output for these keys.
export function nativeScreen(args, keys, cwd = undefined) {
  const run = spawnSync(nativeVelk, args, { input: keys, cwd, encoding: "utf8" });
  if (run.error) throw run.error;
  return run.stdout;
}
