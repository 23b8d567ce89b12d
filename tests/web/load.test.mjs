// The page's load on an ordinary player's link (10 Mbit/s, 40 ms, the
// browser's cache off, as Chrome's network emulation makes it): the program
// fetched and compiled while the title's data arrive, the music after them, a
// loading bar that tells the truth until the first frame, and the targets:
// the title's first frame within 2 s, the music heard within 8 s. The
// targets are held as the bytes that must cross the link before each moment,
// which the link's rate turns into time; the times themselves depend on how
// busy the machine is, so they are reported here and measured by
// bench/web/figures.mjs, never asserted.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { listenForMusic, openPage, settled, sharedByTests, siteFiles, throttled } from './support.mjs';

// What the link carries in the targets' times, less an allowance for its
// round trips and for starting the program: 10 Mbit/s is 1.25 MB a second.
const kBytesPerSecond = 10e6 / 8;
const kAllowance = 0.5; // seconds
const kTitleBytes = (2 - kAllowance) * kBytesPerSecond;
const kMusicBytes = (8 - kAllowance) * kBytesPerSecond;

const shared = sharedByTests();

// Before the page's own script: notes when each file's transfer starts and
// ends, samples the loading bar every animation frame, and notes when the
// music is first heard (listenForMusic).
async function watch(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const requests = new Map();
  const transfers = {};
  cdp.on('Network.requestWillBeSent', (e) => requests.set(e.requestId, { url: e.request.url, start: e.timestamp }));
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) transfers[r.url.split('/').pop()] = { start: r.start, end: e.timestamp, bytes: e.encodedDataLength };
  });
  await page.evaluateOnNewDocument(() => {
    window.barSamples = [];
    const sample = () => {
      const fill = document.getElementById('fill');
      const bar = document.getElementById('bar');
      if (fill && bar && window.quembritePage) {
        window.barSamples.push({ share: fill.getBoundingClientRect().width / bar.clientWidth,
                                 phase: window.quembritePage.phase, frames: (window.Module && Module.kilnFrames) || 0,
                                 received: window.quembritePage.received, total: window.quembritePage.total });
      }
      if (!window.quembritePage || window.quembritePage.phase !== 'running') requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await listenForMusic(page);
  return transfers;
}

describe('on a 10 Mbit/s link with 40 ms of latency', () => {
  let load;
  before(async () => {
    let transfers;
    const { page, errors } = await openPage(shared.browser, shared.server.url, {
      before: async (p) => {
        transfers = await watch(p);
        await throttled()(p);
      },
    });
    const shown = await settled(page, 180000);
    assert.equal(shown.phase, 'running', 'the game did not start: ' + shown.error);
    await page.waitForFunction(() => window.musicHeardAt, { timeout: 60000 }).catch(() => {});
    load = {
      transfers, errors,
      ...(await page.evaluate(() => ({
        firstFrameAt: window.quembritePage.firstFrameAt, musicArrivedAt: window.quembritePage.musicArrivedAt,
        musicHeardAt: window.musicHeardAt, bar: window.barSamples,
        finalShare: document.getElementById('fill').style.width,
      }))),
    };
    await page.close();
  });

  test('fetches the program and the data file at once', () => {
    const files = siteFiles();
    const [program, wasm, data] = [files.program, files.wasm, files.data].map((f) => load.transfers[f.name]);
    assert.ok(program && wasm && data, 'not every file was seen arriving: ' + JSON.stringify(load.transfers));
    // Each starts before any of the others has arrived.
    const firstEnd = Math.min(program.end, wasm.end, data.end);
    for (const [what, t] of [['program', program], ['compiled program', wasm], ['data file', data]]) {
      assert.ok(t.start < firstEnd, 'the ' + what + ' waited for another file');
    }
    assert.deepEqual(load.errors, []);
  });

  test('keeps its loading bar true to the bytes, and full only with the first frame', () => {
    const before = load.bar.filter((s) => s.phase !== 'running');
    assert.ok(before.length > 10, 'the bar was seen ' + before.length + ' times');
    let last = 0;
    for (const s of before) {
      assert.ok(s.share < 0.995, 'the bar was full before the first frame: ' + JSON.stringify(s));
      assert.ok(s.share >= last - 0.01, 'the bar went back: ' + JSON.stringify(s));
      // It shows the share of the bytes, scaled to leave room for the start.
      assert.ok(Math.abs(s.share - 0.9 * (s.received / s.total)) < 0.03, 'the bar does not show the bytes: ' +
                JSON.stringify(s));
      last = s.share;
    }
    assert.ok(before.some((s) => s.share > 0.3 && s.share < 0.8), 'the bar never stood between its ends');
    assert.equal(parseFloat(load.finalShare), 100);
  });

  test('fetches the music once the title\'s files are in', () => {
    const files = siteFiles();
    const music = load.transfers[files.music.name];
    assert.ok(music, 'the music was not seen arriving');
    for (const f of [files.program, files.wasm, files.data]) {
      assert.ok(music.start >= load.transfers[f.name].end, 'the music was fetched before ' + f.name + ' was in');
    }
  });

  // What crossed the link (bytes as sent, after compression) by the time the
  // title's own files were in, and in all by the time the music was.
  test('needs no more bytes for the title\'s first frame than the link carries in 2 s', (t) => {
    const files = siteFiles();
    const titleIn = Math.max(...[files.program, files.wasm, files.data].map((f) => load.transfers[f.name].end));
    const bytes = Object.values(load.transfers).filter((x) => x.end <= titleIn).reduce((sum, x) => sum + x.bytes, 0);
    t.diagnostic('first frame at ' + load.firstFrameAt.toFixed(0) + ' ms, after ' + bytes + ' bytes');
    assert.ok(bytes <= kTitleBytes, 'the title needs ' + bytes + ' bytes, more than ' + kTitleBytes);
    assert.ok(load.firstFrameAt < load.musicArrivedAt, 'the title waited for the music');
  });

  test('needs no more bytes for the music than the link carries in 8 s, and plays it', (t) => {
    assert.ok(load.musicHeardAt, 'the music was never heard');
    const bytes = Object.values(load.transfers).reduce((sum, x) => sum + x.bytes, 0);
    t.diagnostic('music heard at ' + load.musicHeardAt.toFixed(0) + ' ms, after ' + bytes + ' bytes');
    assert.ok(bytes <= kMusicBytes, 'the music needs ' + bytes + ' bytes, more than ' + kMusicBytes);
  });
});
