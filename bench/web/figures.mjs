// Figures of the web build, in headless Chromium on this machine (WebGL 2 on
// SwiftShader, a software rasteriser: frame rates are the CPU's, not a GPU's):
//   node bench/web/figures.mjs        (after scripts/web-tests.sh, which
//                                      builds the site and installs the
//                                      browser tests' npm packages)
// prints the sizes of the site's files raw and gzip-compressed, the time from
// page load to the first drawn frame of the title screen on 127.0.0.1, and
// the frame rate and main-thread time per frame on the title and in a round.
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { framesLater, launchBrowser, openPage, site, startServer } from '../../tests/web/support.mjs';

const kSample = 5000; // milliseconds per frame-rate sample

function sizes() {
  console.log('file              raw bytes   gzip -9 bytes');
  for (const f of ['quembrite.wasm', 'quembrite.js', 'quembrite.data', 'index.html', 'page.js', 'page.css']) {
    const p = path.join(site, f);
    const raw = statSync(p).size;
    const gz = gzipSync(readFileSync(p), { level: 9 }).length;
    console.log(f.padEnd(16), String(raw).padStart(11), String(gz).padStart(15));
  }
}

// Frames the game ran, and the browser's own display callbacks over the same
// stretch (the game runs at most one frame a callback, and at most 60 a second).
async function frameRate(page, what) {
  const [frames, busy, callbacks, seconds] = await page.evaluate((ms) => new Promise((done) => {
    const f0 = Module.kilnFrames;
    const b0 = Module.kilnFrameMs;
    const t0 = performance.now();
    let n = 0;
    const tick = (now) => {
      if (now - t0 < ms) { ++n; requestAnimationFrame(tick); return; }
      done([Module.kilnFrames - f0, Module.kilnFrameMs - b0, n, (now - t0) / 1000]);
    };
    requestAnimationFrame(tick);
  }), kSample);
  console.log(`${what}: ${(frames / seconds).toFixed(1)} frames/s of ${(callbacks / seconds).toFixed(1)} display ` +
              `callbacks/s, ${(busy / frames).toFixed(2)} ms of main thread per frame (update, draw, GL calls)`);
}

sizes();
const server = await startServer();
const browser = await launchBrowser();
try {
  const loads = [];
  for (let i = 0; i < 3; ++i) {
    const { page } = await openPage(browser, server.url);
    await page.waitForFunction(() => window.quembritePage.phase === 'running', { timeout: 120000 });
    loads.push(await page.evaluate(() => window.quembritePage.firstFrameAt));
    await page.close();
  }
  console.log('page load to the title\'s first frame: ' + loads.map((t) => t.toFixed(0) + ' ms').join(', '));

  const { page } = await openPage(browser, server.url);
  await page.waitForFunction(() => window.quembritePage.phase === 'running', { timeout: 120000 });
  await framesLater(page, 30);
  await frameRate(page, 'title screen');
  await page.mouse.click(640, 40 + 360);
  await framesLater(page, 30);
  await frameRate(page, 'round');
} finally {
  await browser.close();
  server.stop();
}
