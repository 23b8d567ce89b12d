// The game's page: checks that the browser can run the game, fetches the
// program, compiles it and fetches the sound project all at once with one
// loading bar, starts the game on the canvas, and ends every failure on a
// message with what the player can do about it.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const overlay = $('overlay');
  const message = $('message');
  const fill = $('fill');
  const bytes = $('bytes');
  const canvas = $('canvas');
  const stage = $('stage');
  const retryButton = $('retry');
  const reloadButton = $('reload');
  // The site's files, their names (with their content's hash) and sizes, as
  // scripts/build-web.sh wrote them into the page.
  const files = JSON.parse($('files').textContent);
  // Where the game reads its sound project from (its working directory). The
  // project comes in two parts: what the title needs (the data file), and
  // the music, fetched after it, whose bytes lie at [from, from + size) of the
  // project (the engine waits for them: platform/chime/LateBytes.h).
  const kProjectName = 'Gemmolia.fev';
  const music = files.music;
  const projectSize = files.data.size + music.size;
  // What the page is doing, for anyone watching (the browser tests do).
  const page = (window.quembritePage = {
    phase: 'loading', error: null, received: 0, total: 0, firstFrameAt: null, files,
  });

  // -- messages ----------------------------------------------------------------
  // The first failure is the one told. While it can be retried, later ones
  // that can be too join it (Retry tries them all); one that cannot takes
  // its place, and stays.

  // canRetry: what Retry does for this failure; without it the page offers
  // Reload, unless a reload cannot help (noReload).
  let retries = []; // what Retry does now
  function fail(text, { canRetry = null, noReload = false } = {}) {
    if (page.phase === 'error') {
      if (retries.length === 0) return;
      if (canRetry) {
        retries.push(canRetry);
        return;
      }
    }
    page.phase = 'error';
    page.error = text;
    message.textContent = text;
    retries = canRetry ? [canRetry] : [];
    retryButton.hidden = !canRetry;
    reloadButton.hidden = !!canRetry || noReload;
    overlay.classList.add('error');
    overlay.classList.remove('hidden');
  }
  retryButton.addEventListener('click', () => {
    const again = retries;
    retries = [];
    retryButton.hidden = true;
    overlay.classList.remove('error');
    page.phase = 'loading';
    page.error = null;
    message.textContent = 'Loading the game…';
    for (const attempt of again) attempt();
  });
  reloadButton.addEventListener('click', () => location.reload());

  // -- the loading bar ---------------------------------------------------------
  // Bytes of the three files as they arrive, then the game's start-up: the
  // bar reaches its end only with the first frame.
  const kDownloadShare = 0.9;
  const received = { program: 0, wasm: 0, data: 0 };
  const total = files.program.size + files.wasm.size + files.data.size;
  let running = false;
  function megabytes(n) { return (n / 1048576).toFixed(1) + ' MB'; }
  function showProgress() {
    const got = received.program + received.wasm + received.data;
    page.received = got;
    page.total = total;
    const share = running ? 1 : (kDownloadShare * got) / total;
    fill.style.width = (100 * share).toFixed(1) + '%';
    bytes.textContent = megabytes(got) + ' of ' + megabytes(total);
  }

  // -- downloads ---------------------------------------------------------------

  class LoadError extends Error {
    constructor(text, canRetry) {
      super(text);
      this.canRetry = canRetry;
    }
  }
  const kTooLong = new Error('more bytes than the site says');
  const what = { program: 'program', wasm: 'program', data: 'data file', music: 'music' };

  // A stream's bytes, all of them; another count than the site says is an
  // error that fetchFile tells.
  async function readAll(stream, size) {
    const all = new Uint8Array(size);
    let at = 0;
    const reader = stream.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > size) {
        reader.cancel().catch(() => {});
        throw kTooLong;
      }
      all.set(value, at);
      at += value.length;
    }
    if (at !== size) throw new Error('short');
    return all;
  }

  // The file, handed as a stream to `consume`, its bytes counted into the bar
  // as they come. A failure is a LoadError that says in the player's words
  // what went wrong, and whether trying again may help.
  async function fetchFile(key, consume) {
    const file = files[key];
    const label = 'The game\'s ' + what[key] + ' (' + file.name + ')';
    if (!(key in received)) received[key] = 0;
    const notOurs = () => new LoadError(label + ' is damaged or is not this game\'s. Reload the page to fetch it again.',
                                        false);
    // A transfer that ended in good order with another length than the site
    // gave: the server has another file under that name.
    const otherFile = () => new LoadError(label + ' on the server is not the one this page was made for (' +
                                          received[key] + ' bytes, not ' + file.size + '). Reload the page to ' +
                                          'fetch both again.', false);
    received[key] = 0;
    showProgress();
    let response;
    try {
      response = await fetch(file.name);
    } catch (e) {
      throw new LoadError(label + ' could not be downloaded: the connection failed. Check the connection and retry.',
                          true);
    }
    if (!response.ok) {
      throw new LoadError(label + ' could not be loaded: the server answered ' + response.status +
                          (response.statusText ? ' ' + response.statusText : '') + '.', true);
    }
    if (/^text\/html/.test(response.headers.get('Content-Type') || '')) {
      throw new LoadError(label + ' could not be loaded: the server sent a web page in its place.', false);
    }
    let ended = false; // the transfer ended without an error
    const counted = new TransformStream({
      transform(chunk, controller) {
        received[key] += chunk.length;
        showProgress();
        controller.enqueue(chunk);
      },
      flush() { ended = true; },
    });
    try {
      const result = await consume(response.body.pipeThrough(counted), file.size);
      if (received[key] !== file.size) throw otherFile();
      return result;
    } catch (e) {
      if (e instanceof LoadError) throw e;
      if (e === kTooLong || (ended && received[key] !== file.size)) throw otherFile();
      if (e instanceof WebAssembly.CompileError || e instanceof SyntaxError) throw notOurs();
      throw new LoadError(label + ' stopped arriving: the connection was cut. Check the connection and retry.', true);
    }
  }

  // One file wanted: a promise that holds until the file is in, however many
  // tries that takes (a failure shows its message and waits for Retry).
  function want(key, consume) {
    return new Promise((resolve) => {
      const attempt = () => fetchFile(key, consume).then(resolve, (e) => {
        if (e instanceof LoadError) fail(e.message, { canRetry: e.canRetry ? attempt : null });
        else fail('The game could not be loaded in this browser. Reload the page to try again.');
      });
      attempt();
    });
  }

  // -- the game ----------------------------------------------------------------

  // The game's own fatal start-up line, "Chime error! (N) ...": the sound
  // project did not load (5-10, 12) or the sound could not start.
  const kDataFileCodes = new Set([5, 6, 7, 8, 9, 10, 12]);
  let soundError = null;

  function onGameExit(status) {
    page.exitStatus = status;
    if (soundError !== null && kDataFileCodes.has(soundError)) {
      fail('The game\'s data file (' + files.data.name + ') is damaged or is not this game\'s, so the game ' +
           'cannot start. Reload the page to fetch it again.');
    } else if (soundError !== null) {
      fail('The game\'s sound could not start in this browser, so the game cannot run. Reload the page to try ' +
           'again.');
    } else {
      fail('The game stopped at its start. Reload the page to try again.');
    }
  }

  // The program runs as soon as it is in; the compiled program and the sound
  // project join it as they arrive (data holds { bytes }, given away once).
  let projectReady; // the project is in the game's file system
  const inFileSystem = new Promise((resolve) => { projectReady = resolve; });
  function startGame(program, wasm, data) {
    const Module = {
      canvas,
      instantiateWasm(imports, receive) {
        wasm.then((module) => WebAssembly.instantiate(module, imports)).then(
          (instance) => receive(instance),
          () => fail('The game\'s program (' + files.wasm.name + ') does not fit the rest of the game. ' +
                     'Reload the page to fetch it again.'));
        return {};
      },
      // main waits until the sound project is in the game's file system,
      // which then owns the bytes: the head's where they were in the file,
      // the music's place left for the music, and the engine told so.
      preRun: [() => {
        Module.addRunDependency('sound project');
        data.then((box) => {
          const whole = new Uint8Array(projectSize);
          whole.set(box.bytes.subarray(0, music.from), 0);
          whole.set(box.bytes.subarray(music.from), music.from + music.size);
          box.bytes = null;
          if (music.size > 0) {
            Module.chimeLateBytes = { file: kProjectName, from: music.from, to: music.from + music.size,
                                      arrived: false, onChecked: musicChecked };
          }
          Module.FS.createDataFile('/', kProjectName, whole, true, true, true);
          Module.removeRunDependency('sound project');
          projectReady();
        });
      }],
      print: (text) => console.log(text),
      printErr(text) {
        console.warn(text);
        const m = /^Chime error! \((\d+)\)/.exec(text);
        if (m) soundError = Number(m[1]);
        // The kit says so when it cannot open its window or context.
        if (/is not available/.test(text)) {
          fail('The game could not open its picture: this browser offers it no WebGL 2 now. Close other tabs ' +
               'or restart the browser, then reload the page.');
        }
      },
      // The game's exit, which in a page comes only from its start-up.
      quit(status, toThrow) {
        onGameExit(status);
        throw toThrow;
      },
      onAbort() {
        fail('The game stopped because of an error. Reload the page to start it again.');
      },
    };
    window.Module = Module;
    const made = program(Module);
    if (made && typeof made.catch === 'function') made.catch(() => {}); // told through onAbort
    watchFirstFrame();
  }

  function watchFirstFrame() {
    if (page.phase === 'error' && retries.length === 0) return;
    if ((window.Module && Module.kilnFrames) > 0) {
      page.phase = 'running';
      page.firstFrameAt = performance.now(); // milliseconds since the page began to load
      running = true;
      showProgress();
      overlay.classList.add('hidden');
      canvas.focus();
      return;
    }
    requestAnimationFrame(watchFirstFrame);
  }

  // -- the music, after the title --------------------------------------------
  // Fetched once the title's files are in, so that it never slows them; tried
  // again by itself a few times, then the player may; written into the
  // game's file, where the engine checks it and starts the music.
  const note = $('note');
  const noteText = $('note-text');
  const noteRetry = $('note-retry');
  const kMusicTries = [1000, 3000, 9000]; // milliseconds before each try again
  function showNote(text, canRetry) {
    noteText.textContent = text;
    noteRetry.hidden = !canRetry;
    note.hidden = false;
  }
  function fetchMusic(tried = 0) {
    page.music = 'loading';
    fetchFile('music', (stream, size) => readAll(stream, size)).then((bytes) => inFileSystem.then(() => {
      const FS = Module.FS;
      const file = FS.open('/' + kProjectName, 'r+');
      FS.write(file, bytes, 0, bytes.length, music.from);
      FS.close(file);
      Module.chimeLateBytes.arrived = true;
      page.music = 'arrived';
      page.musicArrivedAt = performance.now();
      note.hidden = true;
    }), (e) => {
      if (e instanceof LoadError && e.canRetry && tried < kMusicTries.length) {
        setTimeout(() => fetchMusic(tried + 1), kMusicTries[tried]);
        return;
      }
      page.music = 'failed';
      showNote('The music could not be downloaded, so the game plays without it. ' +
               (e instanceof LoadError && e.canRetry ? 'Check the connection and retry.' : 'Reload the page to try ' +
               'again.'), e instanceof LoadError && e.canRetry);
    });
  }
  noteRetry.addEventListener('click', () => {
    note.hidden = true;
    fetchMusic();
  });
  function musicChecked(good) {
    page.music = good ? 'playing' : 'damaged';
    if (!good) {
      showNote('The music (' + music.name + ') arrived damaged, so the game plays without it. Reload the page to ' +
               'fetch it again.', false);
    }
  }

  // -- the browser -------------------------------------------------------------

  function hasWebGl2() {
    try { return !!document.createElement('canvas').getContext('webgl2'); } catch (e) { return false; }
  }

  // The game reads Enter, Escape and Alt (for Alt+Enter); SDL would take
  // every key from the browser, F5, F11 and Ctrl+W among them. Other keys go
  // past the game to the browser.
  const gameKeys = new Set(['Enter', 'NumpadEnter', 'Escape', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight',
                            'ControlLeft', 'ControlRight', 'MetaLeft', 'MetaRight']);
  function keepBrowserKeys(e) {
    if (!gameKeys.has(e.code)) e.stopImmediatePropagation();
  }

  // Browsers hold sound back until the player does something on the page;
  // any key, click or tap lets it (SDL itself listens to a few only). While
  // the tab is hidden the game stands still, and so does its sound.
  function audio() { return window.Module && Module.SDL2 && Module.SDL2.audioContext; }
  function letSoundPlay() {
    const context = audio();
    if (context && context.state === 'suspended' && !document.hidden && page.phase !== 'error') {
      context.resume().catch(() => {});
    }
  }
  function followVisibility() {
    const context = audio();
    if (!context) return;
    if (document.hidden) {
      if (context.state === 'running') context.suspend().catch(() => {});
    } else {
      letSoundPlay();
    }
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // The picture is gone when the browser resets its graphics (its GPU process
  // restarted, a driver reset); the game's textures went with it.
  function stopGame() {
    if (window.Module && Module.pauseMainLoop) Module.pauseMainLoop();
    const context = audio();
    if (context) context.suspend().catch(() => {});
  }
  function onContextLost() {
    if (page.phase === 'error') return;
    stopGame();
    fail('The browser reset its graphics and the game\'s picture was lost. Reload the page to play on.');
  }

  // Portrait phones: a hint over the game, gone with a tap on it.
  $('turn').addEventListener('click', () => document.body.classList.add('upright'));

  function start() {
    if (location.protocol === 'file:') {
      fail('This page was opened as a file, and browsers do not let a page load a game from files. It has to be ' +
           'served by a web server: run ./scripts/serve-web.sh in the game\'s source folder and open the address ' +
           'it prints (or serve this folder with any web server).', { noReload: true });
      return;
    }
    if (!hasWebGl2()) {
      fail('This game draws with WebGL 2, which this browser does not offer or has switched off. ' +
           'A current Firefox, Chrome, Edge or Safari with hardware acceleration on will play it.', { noReload: true });
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof TransformStream !== 'function') {
      fail('This browser is too old to run the game. A current Firefox, Chrome, Edge or Safari will play it.',
           { noReload: true });
      return;
    }
    $('fullscreen').addEventListener('click', toggleFullScreen);
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('webglcontextlost', onContextLost);
    for (const kind of ['keydown', 'pointerdown', 'pointerup', 'touchend']) {
      window.addEventListener(kind, letSoundPlay, true);
    }
    for (const kind of ['keydown', 'keyup', 'keypress']) window.addEventListener(kind, keepBrowserKeys, true);
    document.addEventListener('visibilitychange', followVisibility);

    // All three at once: the program is compiled as it arrives.
    const program = want('program', async (stream, size) => {
      const text = new TextDecoder().decode(await readAll(stream, size));
      // Run as a function, so that a file that is not a program is an error
      // caught here rather than the page's.
      return new Function(text + '\n;return createQuembrite;')(); // eslint-disable-line no-new-func
    });
    const wasm = want('wasm', (stream) =>
      WebAssembly.compileStreaming(new Response(stream, { headers: { 'Content-Type': 'application/wasm' } })));
    const data = want('data', async (stream, size) => ({ bytes: await readAll(stream, size) }));
    Promise.all([program, wasm, data]).then(() => {
      if (music.size > 0) fetchMusic();
      if (page.phase !== 'loading') return;
      page.phase = 'starting';
      message.textContent = 'Starting…';
    });
    program.then((factory) => startGame(factory, wasm, data));
    showProgress();
  }

  // Whatever else goes wrong before the game runs ends on a message too, and
  // so does the game's own failure during play (its program trapped): the
  // game and its sound stop behind the message.
  window.addEventListener('error', (e) => {
    if (page.phase === 'loading' || page.phase === 'starting') {
      fail('The game could not start in this browser. Reload the page to try again.');
    } else if (page.phase === 'running' && e.error instanceof WebAssembly.RuntimeError) {
      stopGame();
      fail('The game stopped because of an error. Reload the page to start it again.');
    }
  });
  start();
})();
