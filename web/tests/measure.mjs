// Figures of the web page: how soon after loading it is ready for keys, and the recursive
// Fibonacci of bench/families.py in the page against the native velk. Prints medians; asserts
// nothing. Usage: node web/tests/measure.mjs [RUNS]   (after web/build)
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openPage, root, serve, startBrowser } from "./driver.mjs";

const runs = Number(process.argv[2] || 7);
// The benchmark's roomy heap.
const heap = 16777216;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The benchmark's own source for Fibonacci of n, with nothing preloaded.
function fibSource(n) {
  const script = "import sys; sys.path.insert(0, 'bench'); import families; " +
                 `print(families.fib.members[0].vlk.replace('@N@', '${n}'), end='')`;
  return spawnSync("python3", ["-c", script], { cwd: root, encoding: "latin1" }).stdout;
}

// The native velk with the definitions as its FILE, given the keys.
function nativeMilliseconds(definitions, keys) {
  const file = path.join(os.tmpdir(), `velk-measure-${process.pid}.vlk`);
  fs.writeFileSync(file, definitions, "latin1");
  const start = process.hrtime.bigint();
  const run = spawnSync(path.join(root, "build", "velk"), ["--heap", String(heap), file], { input: keys });
  if (run.status !== 0) throw new Error(`velk ended with ${run.status}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Fibonacci of 25 typed into a session that has the definitions, each run timed from its keys
// to the interpreter's next wait for a key: the first while the browser still compiles the hot
// code, the later ones warm.
async function pageRuns(page, definitions, count) {
  return page.evaluate(async ([text, heap, count]) => {
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const session = window.velkPage.session;
    const settled = async (keys) => {
      while (!(session.frame?.waiting && session.frame.keysRead === keys))
        await new Promise((resolve) => setTimeout(resolve, 0));
    };
    window.velkPage.restart("fib.vlk", [["fib.vlk", bytes]], heap);
    await settled(0);
    const times = [];
    const keys = [..."25 fib\r"].map((c) => c.charCodeAt(0));
    for (let i = 1; i <= count; ++i) {
      const started = performance.now();
      window.velkPage.typeKeys(keys);
      await settled(i * keys.length);
      times.push(session.waitingAt - started);
    }
    return times;
  }, [definitions, heap, count]);
}

const browser = await startBrowser();
const server = await serve();
const ready = [];
for (let i = 0; i < runs; ++i) {
  const { page, context } = await openPage(browser, server.url);
  ready.push(await page.evaluate(() => window.velkPage.session.readyAt));
  await context.close();
}
console.log(`ready for keys after loading: median ${median(ready).toFixed(0)} ms (${ready.map((t) => t.toFixed(0)).join(", ")})`);

const { page, context } = await openPage(browser, server.url);
const definitions = fibSource(1);
const pageTimes = await pageRuns(page, definitions, runs + 1);
const cold = pageTimes.shift();
const nativeTimes = [];
for (let i = 0; i < runs; ++i)
  nativeTimes.push(nativeMilliseconds(definitions, "25 fib\r") - nativeMilliseconds(definitions, ""));
const warm = median(pageTimes);
const native = median(nativeTimes);
console.log(`fib 25: page ${warm.toFixed(1)} ms warm (${cold.toFixed(1)} ms the first time), ` +
            `native ${native.toFixed(1)} ms, ratio ${(warm / native).toFixed(2)} warm, ${(cold / native).toFixed(2)} first`);
await context.close();
await browser.close();
server.stop();
