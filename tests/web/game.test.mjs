// The web build in headless Chromium, against the local server: the page
// starts the game, it draws what the desktop draws, plays by mouse, keys and
// touch, makes sound after the first click, and says so when it cannot run.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  canvasPixels, decodePng, framesLater, loudness, meanDifference, openPage, root, screenShown, sharedByTests,
  soundHeldBack, waitForScreen,
} from './support.mjs';

const kTitle = 'Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt';
const kBar = 40; // the page's bar above the canvas, in page units
// The desktop's drawing of the title screen; scripts/web-tests.sh makes it
// with the desktop build's renderer when it can.
const kDesktopTitle = process.env.QB_DESKTOP_TITLE || path.join(root, 'docs/screenshots/title.png');
// Largest mean difference of the colour channels between the browser's and
// the desktop's title in the region of the scores and credits (the cells and
// spikes around it are placed at random, so the region leaves them out).
const kTitleTolerance = 0.03;

const shared = sharedByTests();

async function running(options) {
  const opened = await openPage(shared.browser, shared.server.url, options);
  await opened.page.waitForFunction(() => ['running', 'error'].includes(window.quembritePage.phase), { timeout: 90000 });
  const phase = await opened.page.evaluate(() => window.quembritePage);
  assert.equal(phase.phase, 'running', 'the page did not start the game: ' + phase.error);
  await framesLater(opened.page, 10);
  return opened;
}

const centre = { x: 640, y: kBar + 360 }; // the first cell, in page units

describe('the page', () => {
  test('starts the game with no errors, under the game\'s title, with the canvas at device pixels', async () => {
    for (const scale of [1, 2]) {
      const { page, errors } = await running({ scale });
      assert.equal(await page.title(), kTitle);
      // The loading bar counted the data file's bytes as they came.
      const loaded = await page.evaluate(() => ({
        received: window.quembritePage.received, total: window.quembritePage.total,
        shown: document.getElementById('bytes').textContent,
      }));
      assert.ok(loaded.total > 1000000 && loaded.received === loaded.total, JSON.stringify(loaded));
      assert.match(loaded.shown, /^[\d.]+ MB of [\d.]+ MB$/);
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
      });
      assert.deepEqual(size, { width: 1280 * scale, height: 720 * scale, cssWidth: 1280, cssHeight: 720 });
      const shown = await screenShown(page);
      assert.deepEqual(shown, { counters: false, title: true }, 'the title screen is showing');
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  test('follows a resize of the browser window with the drawable and the letterbox', async () => {
    const { page, errors } = await running();
    await page.setViewport({ width: 800, height: 640, deviceScaleFactor: 1, hasTouch: true });
    await page.waitForFunction(() => document.getElementById('canvas').width === 800, { timeout: 30000 });
    await framesLater(page, 5);
    const img = await canvasPixels(page);
    assert.deepEqual([img.width, img.height], [800, 600]);
    // The game was told: its title sits in the letterboxed 800 by 450.
    assert.deepEqual(await screenShown(page), { counters: false, title: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('draws the title screen as the desktop does', { skip: !existsSync(kDesktopTitle) && 'no desktop picture' },
    async (t) => {
      const { page } = await running();
      await framesLater(page, 20);
      const web = await canvasPixels(page);
      const desktop = await decodePng(page, readFileSync(kDesktopTitle).toString('base64'));
      assert.deepEqual([desktop.width, desktop.height], [1280, 720]);
      const difference = meanDifference(web, desktop, 0, 500, 1000, 720);
      t.diagnostic('mean difference in the scores and credits: ' + difference.toFixed(4));
      assert.ok(difference < kTitleTolerance, 'mean difference ' + difference.toFixed(4) + ' in the scores and credits');
      await page.close();
    });

  test('starts a round on a click on the centre cell, and Enter returns to the title', async () => {
    const { page, errors } = await running();
    await page.mouse.click(centre.x, centre.y);
    await waitForScreen(page, { counters: true, title: false });
    await page.keyboard.press('Enter');
    await waitForScreen(page, { counters: false, title: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('starts a round on a touch tap', async () => {
    const { page, errors } = await running();
    await page.touchscreen.tap(centre.x, centre.y);
    await waitForScreen(page, { counters: true, title: false });
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The starting cell is 10 page units across its radius here (the 1280 by
  // 720 canvas shows the virtual screen at 1 unit a CSS pixel); a finger
  // reaches 24 CSS pixels beyond its edge, a mouse click only onto it.
  test('takes a tap near a cell, within a finger\'s reach, where a click takes only the cell', async () => {
    const cases = [
      ['a tap 20 px beyond the edge', (p) => p.touchscreen.tap(centre.x, centre.y + 30), true],
      ['a tap 30 px beyond the edge', (p) => p.touchscreen.tap(centre.x, centre.y + 40), false],
      ['a click 20 px beyond the edge', (p) => p.mouse.click(centre.x, centre.y + 30), false],
    ];
    for (const [what, act, starts] of cases) {
      const { page, errors } = await running({ scale: 2 });
      await act(page);
      if (starts) {
        await waitForScreen(page, { counters: true, title: false });
      } else {
        await framesLater(page, 30);
        assert.deepEqual(await screenShown(page), { counters: false, title: true }, what);
      }
      assert.deepEqual(errors, [], what);
      await page.close();
    }
  });

  test('asks a phone held upright to be turned, until tapped, and not when turned', async () => {
    const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const { page, errors } = await running({ viewport: phone });
    const hint = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    assert.notEqual(await hint(), 'none');
    assert.match(await page.evaluate(() => document.getElementById('turn').textContent), /Turn your phone/);
    await page.setViewport({ ...phone, width: 844, height: 390 });
    assert.equal(await hint(), 'none', 'the hint stays on a phone turned sideways');
    await page.setViewport(phone);
    assert.notEqual(await hint(), 'none');
    const box = await (await page.$('#turn')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await hint(), 'none', 'a tap does not take the hint away');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows no hint to turn a computer\'s tall window', async () => {
    const { page } = await running({ viewport: { width: 600, height: 900, hasTouch: false } });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'none');
    await page.close();
  });

  test('plays sound once the first click has let it', async () => {
    const { page, errors } = await running({ before: soundHeldBack });
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', { timeout: 30000 });
    await page.mouse.click(centre.x, centre.y);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 30000 });
    const rms = await loudness(page);
    assert.ok(rms > 0.005, 'the output is silent (RMS ' + rms + ')');
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The page says any key or click starts the sound; the page lets keys the
  // game does not read go past SDL, so it starts the sound itself.
  test('starts the sound on any key, click or tap', async () => {
    const ways = [
      ['Space', (p) => p.keyboard.press('Space')],
      ['a letter', (p) => p.keyboard.press('KeyQ')],
      ['F2', (p) => p.keyboard.press('F2')],
      ['Enter', (p) => p.keyboard.press('Enter')],
      ['a click beside every cell', (p) => p.mouse.click(100, kBar + 100)],
      ['a tap beside every cell', (p) => p.touchscreen.tap(100, kBar + 100)],
    ];
    for (const [what, act] of ways) {
      const { page, errors } = await running({ before: soundHeldBack });
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended', what);
      await act(page);
      await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 30000 })
        .catch(() => assert.fail('the sound stayed held back after ' + what));
      assert.deepEqual(errors, [], what);
      await page.close();
    }
  });

  test('is silent while the tab is hidden and plays again when it comes back', async () => {
    const { page, errors } = await running();
    assert.ok((await loudness(page)) > 0.005, 'the title\'s music is not playing');
    const other = await shared.browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden && Module.SDL2.audioContext.state === 'suspended',
                               { timeout: 30000 });
    const frames = await page.evaluate(() => Module.kilnFrames);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await page.evaluate(() => Module.kilnFrames), frames, 'the game went on while hidden');
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden && Module.SDL2.audioContext.state === 'running',
                               { timeout: 30000 });
    assert.ok((await loudness(page)) > 0.005, 'the music did not come back');
    await other.close();
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('keeps no copy of the sound project besides the game\'s own', async () => {
    const { page, errors } = await running();
    // What array buffers hold outside the game's own memory, after a
    // collection: the data file's bytes among them if anything keeps them.
    const cdp = await page.createCDPSession();
    await cdp.send('HeapProfiler.enable');
    // The game's own file (the engine streams the music from it) is one
    // copy of the sound project; a second would be the page's.
    await page.waitForFunction(() => window.quembritePage.music === 'playing', { timeout: 60000 });
    await cdp.send('HeapProfiler.collectGarbage');
    const kept = (await cdp.send('Runtime.getHeapUsage')).backingStorageSize;
    const files = await page.evaluate(() => window.quembritePage.files);
    const size = files.data.size + files.music.size;
    assert.ok(kept < 1.25 * size, kept + ' bytes of array buffers outside the game\'s memory (the sound project: ' +
              size + ')');
    assert.deepEqual(errors, []);
    await page.close();
  });

  // SDL would keep F1-F12 and every Ctrl combination from the browser; the
  // game needs none of them (Enter and Escape still reach it: see above and
  // below).
  test('leaves the browser its own keys', async () => {
    const { page, errors } = await running();
    const taken = await page.evaluate(() => {
      const press = (key, code, ctrlKey = false) => {
        const e = new KeyboardEvent('keydown', { key, code, ctrlKey, bubbles: true, cancelable: true });
        document.getElementById('canvas').dispatchEvent(e);
        return e.defaultPrevented;
      };
      return { f5: press('F5', 'F5'), f11: press('F11', 'F11'), f12: press('F12', 'F12'), ctrlR: press('r', 'KeyR', true),
               ctrlW: press('w', 'KeyW', true), tab: press('Tab', 'Tab') };
    });
    assert.deepEqual(taken, { f5: false, f11: false, f12: false, ctrlR: false, ctrlW: false, tab: false });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('switches full screen with Alt+Enter, and Escape only leaves it', async () => {
    const { page, errors } = await running();
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'), { timeout: 30000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 30000 });
    // The game goes on: a page cannot close itself.
    await framesLater(page, 10);
    assert.deepEqual(await screenShown(page), { counters: false, title: true });
    assert.deepEqual(errors, []);
    await page.close();
  });
});
