// What a player sees when the game cannot run: every failure ends on a
// message in a player's words with the button that can help (Retry where
// trying again may work, Reload where only a new page can), never on a
// loading screen for ever, an error of the page's own or a build tool's text.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';
import { openPage, settled, sharedByTests, site, siteFiles, startSiteServer } from './support.mjs';

const files = siteFiles();
const kHtml = '<!doctype html><html><head><title>Not found</title></head><body><h1>Page not found</h1></body></html>';
// Words of the build tools and the browser's internals that a player must
// never be shown.
const kToolText = /Aborted|ASSERTIONS|RuntimeError|CompileError|emscripten|instantiate|undefined|null|stack|\bat \w+ \(/;

const shared = sharedByTests({ server: false });

// The title's part of the sound project (its header and records come first)
// with some of its bytes changed, at offsets its own header gives.
const project = readFileSync(path.join(site, files.data.name));
const u32 = (at) => project.readUInt32LE(at);
function damaged(change) {
  const copy = Buffer.from(project);
  change(copy);
  return copy;
}

// Opens the site from a server that answers as the case says, hands `body`
// the page, what it settled on and its uncaught errors, and closes both after.
async function meet(answer, body, options = {}) {
  const server = await startSiteServer(answer);
  let page;
  try {
    const opened = await openPage(shared.browser, server.url, options);
    page = opened.page;
    await body({ page, shown: await settled(page), pageErrors: opened.pageErrors });
  } finally {
    await page?.close();
    server.stop();
  }
}

function assertToldPlainly(shown, pageErrors, pattern, button) {
  assert.equal(shown.phase, 'error', 'the page did not stop on a message');
  assert.match(shown.message, pattern);
  assert.doesNotMatch(shown.message, kToolText);
  assert.notEqual(shown.overlay, 'none');
  assert.deepEqual({ retry: shown.retry, reload: shown.reload },
                   { retry: button === 'Retry', reload: button === 'Reload' });
  assert.deepEqual(pageErrors, [], 'the page had errors of its own');
}

const data = files.data.name;
const dataFile = new RegExp('data file \\(' + data.replace(/\./g, '\\.') + '\\)');
const program = (name) => new RegExp('program \\(' + name.replace(/\./g, '\\.') + '\\)');

describe('a data file the game cannot use', () => {
  // Each one arrives whole: the game itself refuses it, and its exit reaches
  // the page.
  const cases = [
    ['its header\'s mark changed', (b) => { b[0] ^= 0xff; }],
    ['a version the game does not know', (b) => { b.writeUInt32LE(99, 8); }],
    ['an event record damaged', (b) => { b.writeUInt32LE(0xffffffff, u32(20) + 4); }],
    ['a layer record naming no coding', (b) => { b.writeUInt32LE(7, u32(36) + 16); }],
  ];
  for (const [what, change] of cases) {
    test('with ' + what + ': says the data file is damaged, with Reload', async () => {
      const body = damaged(change);
      await meet((name) => (name === data ? { body } : null), async ({ page, shown, pageErrors }) => {
        assertToldPlainly(shown, pageErrors, dataFile, 'Reload');
        assert.match(shown.message, /damaged or is not this game's/);
        assert.equal(shown.frames, 0);
        assert.equal(await page.evaluate(() => window.quembritePage.exitStatus), -1);
      });
    });
  }

  test('a web page served in its place: says so, with Reload', async () => {
    await meet((name) => (name === data ? { body: kHtml, type: 'text/html' } : null), ({ shown, pageErrors }) => {
      assertToldPlainly(shown, pageErrors, /sent a web page in its place/, 'Reload');
      assert.match(shown.message, dataFile);
    });
  });

  test('another file under its name: says it is not the one the page was made for, with Reload', async () => {
    await meet((name) => (name === data ? { body: project.subarray(0, 4096) } : null), ({ shown, pageErrors }) => {
      assertToldPlainly(shown, pageErrors, /not the one this page was made for \(4096 bytes, not \d+\)/, 'Reload');
    });
  });
});

describe('the music, which comes after the title', () => {
  const musicFile = files.music.name;
  const musicBytes = readFileSync(path.join(site, musicFile));
  // Waits until the page has done what it does with the music; the game plays on.
  async function musicSettled(page) {
    await page.waitForFunction(() => ['playing', 'damaged', 'failed'].includes(window.quembritePage.music),
                               { timeout: 90000 });
    return page.evaluate(() => ({
      music: window.quembritePage.music, phase: window.quembritePage.phase,
      note: document.getElementById('note').hidden ? null : document.getElementById('note-text').textContent,
      retry: !document.getElementById('note-retry').hidden,
    }));
  }

  test('cut off or missing for a while: fetched again without a word, and it plays', async () => {
    for (const answer of [{ cutAfter: Math.floor(musicBytes.length / 2) }, { status: 503, body: 'busy', type: 'text/plain' }]) {
      await meet((name, attempt) => (name === musicFile && attempt < 2 ? answer : null), async ({ page, shown, pageErrors }) => {
        assert.equal(shown.phase, 'running', shown.error);
        assert.deepEqual(await musicSettled(page), { music: 'playing', phase: 'running', note: null, retry: false });
        assert.deepEqual(pageErrors, []);
      });
    }
  });

  test('missing for good: says the game plays without it, and Retry fetches it', async () => {
    let away = true;
    await meet((name) => (name === musicFile && away ? { status: 404, body: 'not found', type: 'text/plain' } : null),
      async ({ page, shown, pageErrors }) => {
        assert.equal(shown.phase, 'running', shown.error);
        const missing = await musicSettled(page);
        assert.equal(missing.music, 'failed');
        assert.match(missing.note, /music could not be downloaded, so the game plays without it/);
        assert.doesNotMatch(missing.note, kToolText);
        assert.equal(missing.retry, true);
        away = false;
        await page.click('#note-retry');
        await page.waitForFunction(() => window.quembritePage.music === 'playing', { timeout: 60000 });
        assert.equal(await page.evaluate(() => document.getElementById('note').hidden), true);
        assert.deepEqual(pageErrors, []);
      });
  });

  test('damaged: says the game plays without it, and the title plays on', async () => {
    const body = Buffer.from(musicBytes);
    for (let i = 0; i < 64; ++i) body[1000 + i] ^= 0x5a; // an Ogg page of the first layer
    await meet((name) => (name === musicFile ? { body } : null), async ({ page, shown, pageErrors }) => {
      assert.equal(shown.phase, 'running', shown.error);
      const damaged = await musicSettled(page);
      assert.equal(damaged.music, 'damaged');
      assert.match(damaged.note, /arrived damaged, so the game plays without it\. Reload the page/);
      assert.equal(damaged.phase, 'running');
      const frames = await page.evaluate(() => Module.kilnFrames);
      await page.waitForFunction((n) => Module.kilnFrames > n + 10, { timeout: 30000 }, frames);
      assert.deepEqual(pageErrors, []);
    });
  });
});

describe('a transfer that goes wrong', () => {
  // Retry fetches again what failed; here the second try succeeds, and the
  // game starts without a reload.
  const cases = [
    ['the data file cut off halfway', data, { cutAfter: Math.floor(files.data.size / 2) },
      /stopped arriving: the connection was cut/],
    ['the program cut off halfway', files.wasm.name, { cutAfter: Math.floor(files.wasm.size / 2) },
      /stopped arriving: the connection was cut/],
    ['the program missing', files.wasm.name, { status: 404, body: 'not found', type: 'text/plain' },
      /could not be loaded: the server answered 404/],
    ['the program\'s script missing', files.program.name, { status: 404, body: 'not found', type: 'text/plain' },
      /could not be loaded: the server answered 404/],
    ['the data file missing', data, { status: 404, body: 'not found', type: 'text/plain' },
      /could not be loaded: the server answered 404/],
  ];
  for (const [what, file, answer, pattern] of cases) {
    test(what + ': says so with Retry, and Retry starts the game', async () => {
      await meet((name, attempt) => (name === file && attempt === 0 ? answer : null),
        async ({ page, shown, pageErrors }) => {
          assertToldPlainly(shown, pageErrors, pattern, 'Retry');
          assert.ok(shown.message.includes(file), shown.message);
          await page.click('#retry');
          const again = await settled(page);
          assert.equal(again.phase, 'running', 'after Retry: ' + again.error);
          assert.deepEqual(pageErrors, []);
        });
    });
  }
});

describe('a program file that is not the game\'s', () => {
  const wasm = readFileSync(path.join(site, files.wasm.name));
  const cases = [
    ['a web page in place of the compiled program', files.wasm.name,
      { body: kHtml.padEnd(files.wasm.size, ' '), type: 'application/wasm' }, /damaged or is not this game's/],
    ['a web page in place of the program\'s script', files.program.name,
      { body: kHtml.padEnd(files.program.size, ' '), type: 'text/javascript' }, /damaged or is not this game's/],
    ['bytes changed in the compiled program', files.wasm.name, { body: Buffer.from(wasm).fill(0xff, 8, 64) },
      /damaged or is not this game's/],
    ['a short web page in place of the compiled program', files.wasm.name, { body: kHtml, type: 'application/wasm' },
      /on the server is not the one this page was made for/],
  ];
  for (const [what, file, answer, pattern] of cases) {
    test(what + ': says so, with Reload', async () => {
      await meet((name) => (name === file ? answer : null), ({ shown, pageErrors }) => {
        assertToldPlainly(shown, pageErrors, program(file), 'Reload');
        assert.match(shown.message, pattern);
      });
    });
  }
});

describe('a browser that cannot show the game', () => {
  test('without WebGL 2: says what the game needs', async () => {
    await meet(() => null, ({ shown, pageErrors }) => {
      assertToldPlainly(shown, pageErrors, /draws with WebGL 2, which this browser does not offer/, 'none');
    }, {
      before: (p) => p.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      }),
    });
  });

  test('when the picture is lost during play: stops the game and its sound, and says to reload', async () => {
    await meet(() => null, async ({ page, shown, pageErrors }) => {
      assert.equal(shown.phase, 'running', shown.error);
      await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
        .getExtension('WEBGL_lose_context').loseContext());
      await page.waitForFunction(() => window.quembritePage.phase === 'error', { timeout: 30000 });
      assertToldPlainly(await settled(page), pageErrors, /picture was lost\. Reload the page to play on/, 'Reload');
      const frames = await page.evaluate(() => Module.kilnFrames);
      await new Promise((r) => setTimeout(r, 500));
      const state = await page.evaluate(() => ({ frames: Module.kilnFrames, audio: Module.SDL2.audioContext.state }));
      assert.deepEqual(state, { frames, audio: 'suspended' }, 'the game went on behind the message');
      await Promise.all([page.waitForNavigation(), page.click('#reload')]);
      assert.equal((await settled(page)).phase, 'running');
    });
  });

  test('when the game\'s program fails during play: stops it and its sound, and says to reload', async () => {
    await meet(() => null, async ({ page, shown }) => {
      assert.equal(shown.phase, 'running', shown.error);
      // A trap of the program's, as the browser reports it from a frame of
      // the page's own (a script of the page's origin).
      await page.evaluate(() => {
        const script = document.createElement('script');
        script.textContent = 'requestAnimationFrame(function () { throw new WebAssembly.RuntimeError("unreachable"); });';
        document.head.appendChild(script);
      });
      await page.waitForFunction(() => window.quembritePage.phase === 'error', { timeout: 30000 });
      const stopped = await settled(page);
      assert.match(stopped.message, /stopped because of an error\. Reload the page/);
      assert.doesNotMatch(stopped.message, kToolText);
      assert.equal(stopped.reload, true);
      const frames = await page.evaluate(() => Module.kilnFrames);
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await page.evaluate(() => ({ frames: Module.kilnFrames, audio: Module.SDL2.audioContext.state })),
                       { frames, audio: 'suspended' });
    });
  });

  test('opened as a file: says that the folder must be served, and how', async () => {
    const page = await shared.browser.newPage();
    try {
      const pageErrors = [];
      page.on('pageerror', (e) => pageErrors.push(e.message));
      await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
      const shown = await settled(page, 30000);
      assertToldPlainly(shown, pageErrors, /served by a web server: run \.\/scripts\/serve-web\.sh/, 'none');
    } finally {
      await page.close();
    }
  });
});
