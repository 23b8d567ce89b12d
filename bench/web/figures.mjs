// Figures of the web build, in headless Chromium on this machine (WebGL 2 on
// SwiftShader, a software rasteriser: frame rates are the CPU's, not a GPU's):
//   node bench/web/figures.mjs [RUNS]   (after scripts/web-tests.sh, which
//                                        builds the site and installs the
//                                        browser tests' npm packages)
// prints
//   - the size of every file of the site, raw, gzip- and Brotli-compressed
//     (what the local server sends: Brotli to Chromium here);
//   - the time from the page's start to the title's first frame and to the
//     music being heard, on a link of 10 Mbit/s and 40 ms (Chrome's network
//     emulation, cache off) and on 127.0.0.1 unthrottled: each run, and the
//     median of RUNS (5);
//   - the main thread's time per frame on the title and in a round;
//   - the game's WebAssembly memory and the JavaScript heap after start.
// Run it on a quiet machine; it prints the load average beside the times.
import { readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import zlib, { brotliCompressSync, gzipSync } from 'node:zlib';
import {
  framesLater, launchBrowser, listenForMusic, openPage, settled, site, startServer, throttled,
} from '../../tests/web/support.mjs';

const runs = Number(process.argv[2]) || 5;
const kSample = 5000; // milliseconds per frame-time sample

function sizes() {
  console.log('file                                    raw bytes   gzip -9 bytes   brotli -q 11 bytes');
  const all = [0, 0, 0];
  for (const f of readdirSync(site).filter((n) => !n.endsWith('.gz') && !n.endsWith('.br')).sort()) {
    const bytes = readFileSync(path.join(site, f));
    const counts = [bytes.length, gzipSync(bytes, { level: 9 }).length,
                    brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length];
    counts.forEach((n, i) => { all[i] += n; });
    console.log(f.padEnd(38), String(counts[0]).padStart(11), String(counts[1]).padStart(15),
                String(counts[2]).padStart(20));
  }
  console.log('all'.padEnd(38), String(all[0]).padStart(11), String(all[1]).padStart(15), String(all[2]).padStart(20));
}

async function load(browser, url, throttle) {
  const { page } = await openPage(browser, url, {
    before: async (p) => {
      await listenForMusic(p);
      if (throttle) await throttled()(p);
    },
  });
  const shown = await settled(page, 180000);
  if (shown.phase !== 'running') throw new Error('the game did not start: ' + shown.error);
  await page.waitForFunction(() => window.musicHeardAt, { timeout: 120000 }).catch(() => {});
  const times = await page.evaluate(() => [window.quembritePage.firstFrameAt, window.musicHeardAt || NaN]);
  await page.close();
  return times;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (t) => (Number.isFinite(t) ? t.toFixed(0) + ' ms' : 'never');

async function loads(browser, url, throttle, what) {
  const title = [];
  const music = [];
  for (let i = 0; i < runs; ++i) {
    const [t, m] = await load(browser, url, throttle);
    title.push(t);
    music.push(m);
  }
  console.log(`${what}, load average ${loadavg()[0].toFixed(1)}:`);
  console.log(`  title's first frame: median ${ms(median(title))} (${title.map(ms).join(', ')})`);
  console.log(`  music heard:         median ${ms(median(music))} (${music.map(ms).join(', ')})`);
}

// The main thread's time per frame the game ran, and the browser's own
// display callbacks over the same stretch (the game runs at most one frame a
// callback, and at most 60 a second).
async function frameTime(page, what) {
  const [frames, busy, callbacks, seconds] = await page.evaluate((span) => new Promise((done) => {
    const f0 = Module.kilnFrames;
    const b0 = Module.kilnFrameMs;
    const t0 = performance.now();
    let n = 0;
    const tick = (now) => {
      if (now - t0 < span) { ++n; requestAnimationFrame(tick); return; }
      done([Module.kilnFrames - f0, Module.kilnFrameMs - b0, n, (now - t0) / 1000]);
    };
    requestAnimationFrame(tick);
  }), kSample);
  console.log(`${what}: ${(busy / frames).toFixed(2)} ms of main thread per frame (update, draw, GL calls), ` +
              `${(frames / seconds).toFixed(1)} frames/s of ${(callbacks / seconds).toFixed(1)} display callbacks/s`);
}

async function memory(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => Module.HEAPU8.length);
  const mb = (n) => (n / 1048576).toFixed(1) + ' MB';
  console.log(`after start: WebAssembly memory ${mb(wasm)}; JavaScript heap ${mb(heap.usedSize)} used of ` +
              `${mb(heap.totalSize)}, array buffers outside the game's memory ${mb(heap.backingStorageSize)}`);
}

sizes();
const server = await startServer();
const browser = await launchBrowser();
try {
  await loads(browser, server.url, true, `10 Mbit/s, 40 ms, cache off (${runs} runs)`);
  await loads(browser, server.url, false, `127.0.0.1 unthrottled (${runs} runs)`);

  const { page } = await openPage(browser, server.url);
  await settled(page);
  await framesLater(page, 30);
  await memory(page);
  await frameTime(page, 'title screen');
  await page.mouse.click(640, 40 + 360);
  await framesLater(page, 30);
  await frameTime(page, 'round');
} finally {
  await browser.close();
  server.stop();
}
