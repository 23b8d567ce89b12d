// What the browser tests share: the local server, headless Chromium and
// small helpers that read the page and the canvas.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.QB_WEB_SITE || path.join(root, 'build-web/site');

// Serves the site on 127.0.0.1 on a free port; resolves to { url, stop }.
export function startServer(folder = site) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', path.join(root, 'web/serve.py'), folder, '0'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the web server ended (' + code + '): ' + out)));
  });
}

// The site's files as its index.html names them for the page:
// { program, wasm, data }, each { name, size }.
export function siteFiles(folder = site) {
  const html = readFileSync(path.join(folder, 'index.html'), 'utf8');
  const m = html.match(/<script type="application\/json" id="files">(.*?)<\/script>/s);
  if (!m) throw new Error('index.html in ' + folder + ' lists no files');
  return JSON.parse(m[1]);
}

// A server of the site whose answers a test decides, for the failures a
// player meets: answer(name, attempt) gets a file's name and how often it was
// asked for before (0 the first time) and returns null to send the file as it
// is, or { status, type, body, cutAfter } (any of them): another status, type
// or body, or the body cut off after that many bytes (the connection closes
// with the rest promised). Resolves to { url, stop }.
export function startSiteServer(answer, folder = site) {
  const asked = new Map();
  const types = { html: 'text/html', js: 'text/javascript', css: 'text/css', wasm: 'application/wasm',
                  data: 'application/octet-stream', png: 'image/png' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1)) || 'index.html';
    const attempt = asked.get(name) || 0;
    asked.set(name, attempt + 1);
    const file = path.join(folder, path.basename(name));
    const chosen = answer(name, attempt) || {};
    let body = chosen.body;
    if (body === undefined) {
      if (!existsSync(file)) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      body = readFileSync(file);
    }
    body = Buffer.from(body);
    response.writeHead(chosen.status || 200, {
      'Content-Type': chosen.type || types[name.split('.').pop()] || 'application/octet-stream',
      'Content-Length': body.length, 'Cache-Control': 'no-store',
    });
    if (chosen.cutAfter === undefined) {
      response.end(body);
    } else {
      response.write(body.subarray(0, chosen.cutAfter), () => setTimeout(() => response.destroy(), 50));
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: 'http://127.0.0.1:' + server.address().port + '/',
      stop: () => { server.closeAllConnections(); server.close(); },
    }));
  });
}

export function findChromium() {
  const named = process.env.CHROMIUM || process.env.CHROME_PATH;
  if (named) return named;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-headless-shell', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (existsSync(p)) return p;
    }
  }
  throw new Error('no Chromium on PATH (set CHROMIUM to its path)');
}

// Headless Chromium with WebGL 2 on SwiftShader, in an empty profile, with
// none of its own network traffic.
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'qb-chromium-'));
  const args = [
    '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--disable-features=Translate,MediaRouter', '--no-default-browser-check',
    '--autoplay-policy=no-user-gesture-required',
    '--user-data-dir=' + profile,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: ['--user-data-dir'],
    protocolTimeout: 120000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The site's server and a browser for a test file's tests: started before
// them and stopped after them (called inside a describe(), around that
// describe's tests). Either can be left out. The object returned holds them
// as { server, browser } once the tests run.
export function sharedByTests({ server = true, browser = true } = {}) {
  const shared = {};
  before(async () => {
    if (server) shared.server = await startServer();
    if (browser) shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.stop();
  });
  return shared;
}

// A page that records its errors (uncaught ones also in pageErrors); the
// canvas comes out 1280 by 720 page units under the page's 40-unit bar.
export async function openPage(browser, url, { scale = 1, intercept, before, viewport } = {}) {
  const page = await browser.newPage();
  if (before) await before(page);
  const errors = [];
  const pageErrors = [];
  page.on('pageerror', (e) => { errors.push(e.message); pageErrors.push(e.message); });
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewport(viewport || { width: 1280, height: 760, deviceScaleFactor: scale, hasTouch: true });
  if (intercept) {
    await page.setRequestInterception(true);
    page.on('request', (r) => intercept(r) || r.continue());
  }
  await page.goto(url);
  return { page, errors, pageErrors };
}

// The link of an ordinary player, for a page not yet opened (pass as
// openPage's `before`): latency and download rate as Chrome's network
// emulation applies them, the browser's cache off.
export function throttled({ latencyMs = 40, megabitsPerSecond = 10 } = {}) {
  return async (page) => {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const bytesPerSecond = (megabitsPerSecond * 1e6) / 8;
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: latencyMs, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
    });
  };
}

// For openPage's `before`, ahead of the page's own script: taps SDL's output
// as it is connected and notes in window.musicHeardAt (performance.now())
// when it first carries sound above `threshold` RMS: the title's music, as
// nothing else plays before a click.
export function listenForMusic(page, threshold = 0.003) {
  return page.evaluateOnNewDocument((heard) => {
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (target, ...rest) {
      if (target instanceof AudioDestinationNode && !window.musicHeardAt) {
        const analyser = target.context.createAnalyser();
        analyser.fftSize = 2048;
        connect.call(this, analyser);
        const samples = new Float32Array(analyser.fftSize);
        const timer = setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          let sum = 0;
          for (const s of samples) sum += s * s;
          if (Math.sqrt(sum / samples.length) > heard) {
            window.musicHeardAt = performance.now();
            clearInterval(timer);
          }
        }, 20);
      }
      return connect.call(this, target, ...rest);
    };
  }, threshold);
}

// Waits until the page has started the game or given up; returns what it shows.
export async function settled(page, timeout = 90000) {
  await page.waitForFunction(() => ['running', 'error'].includes(window.quembritePage.phase), { timeout });
  return page.evaluate(() => ({
    phase: window.quembritePage.phase,
    error: window.quembritePage.error,
    message: document.getElementById('message').textContent,
    overlay: getComputedStyle(document.getElementById('overlay')).display,
    retry: !document.getElementById('retry').hidden,
    reload: !document.getElementById('reload').hidden,
    frames: (window.Module && Module.kilnFrames) || 0,
  }));
}

// The loudness of what the game sends to the speakers now: the RMS of one
// analyser window of SDL's output (0 while the sound is held back).
export function loudness(page) {
  return page.evaluate(async () => {
    const context = Module.SDL2.audioContext;
    if (context.state !== 'running') return 0;
    const analyser = context.createAnalyser();
    analyser.fftSize = 4096;
    Module.SDL2.audio.scriptProcessorNode.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    // Wait until the analyser has heard a whole window of the output.
    const until = context.currentTime + (2 * analyser.fftSize) / context.sampleRate;
    while (context.currentTime < until) await new Promise((r) => setTimeout(r, 20));
    analyser.getFloatTimeDomainData(samples);
    Module.SDL2.audio.scriptProcessorNode.disconnect(analyser);
    let sum = 0;
    for (const s of samples) sum += s * s;
    return Math.sqrt(sum / samples.length);
  });
}

// For openPage's `before`: the page's audio contexts start held back, as a
// browser does until the player has done something on the page (headless
// Chromium, started by launchBrowser, lets them play at once).
export function soundHeldBack(page) {
  return page.evaluateOnNewDocument(() => {
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    };
  });
}

// Waits until the game has drawn `count` more frames than it had.
export async function framesLater(page, count) {
  const now = await page.evaluate(() => (window.Module && Module.kilnFrames) || 0);
  await page.waitForFunction((n) => (window.Module && Module.kilnFrames) >= n, { timeout: 60000 }, now + count);
}

// A PNG (base64) as { width, height, data: RGBA bytes }, decoded by the page.
export function decodePng(page, base64) {
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { width: img.width, height: img.height, data: Array.from(g.getImageData(0, 0, img.width, img.height).data) };
  }, base64);
}

// What the canvas shows, as RGBA pixels at page units (a screenshot of its
// box: reading the WebGL canvas back gives nothing, as SDL does not keep its
// drawing buffer).
export async function canvasPixels(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const png = await page.screenshot({ clip: box, encoding: 'base64' });
  return decodePng(page, png);
}

// Pixels of light grey text (the game's counters and the title's scores) in
// a rectangle: bright, with the channels close together. Cells are green,
// spikes red and the background dark, so only text counts.
export function greyTextPixels(img, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = 4 * (y * img.width + x);
      const [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
      if (Math.min(r, g, b) > 60 && Math.max(r, g, b) - Math.min(r, g, b) < 30) ++n;
    }
  }
  return n;
}

// Mean absolute difference of two pictures' colour channels in a rectangle,
// from 0 (the same) to 1.
export function meanDifference(a, b, x0, y0, x1, y1) {
  let sum = 0;
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = 4 * (y * a.width + x);
      const j = 4 * (y * b.width + x);
      for (let c = 0; c < 3; ++c) sum += Math.abs(a.data[i + c] - b.data[j + c]);
      n += 3;
    }
  }
  return sum / (n * 255);
}

// Which screen the game shows, from its picture: the counters at the top
// centre in a round, the title's "Best"/"Last" scores on the title screen.
// The places are on the virtual screen, found in the canvas through the
// game's letterbox.
export async function screenShown(page) {
  const img = await canvasPixels(page);
  const scale = Math.min(img.width / 1280, img.height / 720);
  const left = (img.width - 1280 * scale) / 2;
  const top = (img.height - 720 * scale) / 2;
  const count = (x0, y0, x1, y1) =>
    greyTextPixels(img, Math.round(left + x0 * scale), Math.round(top + y0 * scale), Math.round(left + x1 * scale),
                   Math.round(top + y1 * scale));
  const enough = 1000 * scale * scale; // text pixels; the lit regions hold several thousand
  return { counters: count(440, 0, 840, 150) > enough, title: count(230, 520, 490, 720) > enough };
}

// Waits, frame by frame, until the game shows the screen asked for.
export async function waitForScreen(page, want, frames = 600) {
  for (let seen = 0; seen < frames; seen += 15) {
    const shown = await screenShown(page);
    if (shown.counters === want.counters && shown.title === want.title) return shown;
    await framesLater(page, 15);
  }
  throw new Error('the game did not show ' + JSON.stringify(want) + ' within ' + frames + ' frames');
}
