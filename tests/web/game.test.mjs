// The web build in headless Chromium, against the local server: the page
// starts the game, it draws what the desktop draws, plays by mouse, keys and
// touch, makes sound after the first click, and says so when it cannot run.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasPixels, decodePng, framesLater, launchBrowser, meanDifference, openPage, root, screenShown, startServer,
  waitForScreen,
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

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

async function running(options) {
  const opened = await openPage(browser, server.url, options);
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

  test('plays sound once the first click has let it', async () => {
    // Browsers hold sound back until the player does something; headless
    // Chromium does not, so the page's audio contexts start suspended here.
    const { page, errors } = await running({
      before: (p) => p.evaluateOnNewDocument(() => {
        const Context = window.AudioContext;
        window.AudioContext = class extends Context {
          constructor(...args) {
            super(...args);
            this.suspend();
          }
        };
      }),
    });
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', { timeout: 30000 });
    await page.mouse.click(centre.x, centre.y);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 30000 });
    const rms = await page.evaluate(async () => {
      const context = Module.SDL2.audioContext;
      const analyser = context.createAnalyser();
      analyser.fftSize = 4096;
      Module.SDL2.audio.scriptProcessorNode.connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      // Wait until the analyser has heard a whole window of the output.
      const until = context.currentTime + (2 * analyser.fftSize) / context.sampleRate;
      while (context.currentTime < until) await new Promise((r) => requestAnimationFrame(r));
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      return Math.sqrt(sum / samples.length);
    });
    assert.ok(rms > 0.005, 'the output is silent (RMS ' + rms + ')');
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

describe('the page when the game cannot run', () => {
  async function failing(options) {
    const { page } = await openPage(browser, server.url, options);
    await page.waitForFunction(() => window.quembritePage.phase === 'error', { timeout: 60000 });
    const shown = await page.evaluate(() => ({
      message: document.getElementById('message').textContent,
      overlay: getComputedStyle(document.getElementById('overlay')).display,
      frames: (window.Module && Module.kilnFrames) || 0,
    }));
    await page.close();
    return shown;
  }

  test('says that the data file failed to load', async () => {
    const shown = await failing({
      intercept: (request) => request.url().endsWith('/quembrite.data') && request.respond({ status: 404, body: '' }),
    });
    assert.match(shown.message, /data file \(quembrite\.data\) could not be loaded: the server answered 404/);
    assert.notEqual(shown.overlay, 'none');
    assert.equal(shown.frames, 0);
  });

  test('says that WebGL 2 is missing', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    });
    await page.goto(server.url);
    await page.waitForFunction(() => window.quembritePage.phase === 'error', { timeout: 60000 });
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    assert.match(message, /WebGL 2/);
    await page.close();
  });
});
