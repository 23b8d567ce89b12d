// The game's page: checks the browser, downloads the data file with a
// progress bar, then starts the game (quembrite.js) on the canvas.
'use strict';
(function () {
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const fill = document.getElementById('fill');
  const bytes = document.getElementById('bytes');
  const canvas = document.getElementById('canvas');
  const stage = document.getElementById('stage');
  const dataFile = 'quembrite.data';
  // What the page is doing, for anyone watching (the browser tests do).
  const page = (window.quembritePage = { phase: 'loading', error: null, received: 0, total: 0 });

  function fail(text) {
    page.phase = 'error';
    page.error = text;
    message.textContent = text;
    overlay.classList.add('error');
    overlay.classList.remove('hidden');
  }

  function megabytes(n) { return (n / 1048576).toFixed(1) + ' MB'; }
  function showProgress(received, total) {
    page.received = received;
    page.total = total;
    fill.style.width = total > 0 ? Math.min(100, (100 * received) / total).toFixed(1) + '%' : '0';
    bytes.textContent = total > 0 ? megabytes(received) + ' of ' + megabytes(total) : megabytes(received);
  }

  function hasWebGl2() {
    try { return !!document.createElement('canvas').getContext('webgl2'); } catch (e) { return false; }
  }

  async function download(url) {
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Error('The game\'s data file (' + url + ') could not be downloaded: the connection failed.');
    }
    if (!response.ok) {
      throw new Error('The game\'s data file (' + url + ') could not be loaded: the server answered ' +
                      response.status + (response.statusText ? ' ' + response.statusText : '') + '.');
    }
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body) {
      const buffer = await response.arrayBuffer();
      showProgress(buffer.byteLength, buffer.byteLength);
      return buffer;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    showProgress(0, total);
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      showProgress(received, total);
    }
    if (total > 0 && received !== total) {
      throw new Error('The game\'s data file (' + url + ') arrived incomplete (' + received + ' of ' + total +
                      ' bytes). Reload the page to try again.');
    }
    const all = new Uint8Array(received);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    return all.buffer;
  }

  // The game reads Enter, Escape and Alt (for Alt+Enter); SDL would take
  // every key from the browser, F5, F11 and Ctrl+W among them. Other keys go
  // past the game to the browser.
  const gameKeys = new Set(['Enter', 'NumpadEnter', 'Escape', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight',
                            'ControlLeft', 'ControlRight', 'MetaLeft', 'MetaRight']);
  function keepBrowserKeys(e) {
    if (!gameKeys.has(e.code)) e.stopImmediatePropagation();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  function watchFirstFrame() {
    if ((window.Module && Module.kilnFrames) > 0) {
      page.phase = 'running';
      page.firstFrameAt = performance.now(); // milliseconds since the page began to load
      overlay.classList.add('hidden');
      canvas.focus();
      return;
    }
    if (page.phase !== 'error') requestAnimationFrame(watchFirstFrame);
  }

  async function start() {
    if (!hasWebGl2()) {
      fail('This game draws with WebGL 2, which this browser does not offer or has switched off. ' +
           'A current Firefox, Chrome, Edge or Safari with hardware acceleration on will play it.');
      return;
    }
    document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    for (const kind of ['keydown', 'keyup', 'keypress']) window.addEventListener(kind, keepBrowserKeys, true);

    let data;
    try {
      data = await download(dataFile);
    } catch (e) {
      fail(e.message);
      return;
    }
    message.textContent = 'Starting…';
    page.phase = 'starting';
    const errors = [];
    window.Module = {
      canvas: canvas,
      // The data file is ours already: hand it over instead of a second download.
      getPreloadedPackage: () => data,
      locateFile: (path) => path,
      print: (text) => console.log(text),
      printErr: (text) => {
        console.warn(text);
        errors.push(text);
        // The kit says so when it cannot open its window or context.
        if (/is not available/.test(text)) fail('The game could not start: ' + text);
      },
      onAbort: (what) => fail('The game stopped with an error: ' + what + (errors.length ? ' (' + errors[errors.length - 1] + ')' : '')),
      setStatus: () => {},
    };
    const script = document.createElement('script');
    script.src = 'quembrite.js';
    script.onerror = () => fail('The game\'s program (quembrite.js) could not be loaded.');
    document.body.appendChild(script);
    requestAnimationFrame(watchFirstFrame);
  }

  window.addEventListener('error', (e) => {
    if (page.phase !== 'running' && page.phase !== 'error') fail('The game could not start: ' + e.message);
  });
  start();
})();
