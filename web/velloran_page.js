// The page around the calculator: loads it, shows its picture on the canvas, lays the key
// buttons over it, passes on pointer, keyboard and clipboard events, and keeps the state in the
// browser's storage. The calculator itself is velloran.wasm (web/web_face.cpp).
'use strict';
(function () {
  const STORAGE_KEY = 'velloran.state';
  const STATE_PATH = '/state/velloran150';
  const IMPORT_PATH = '/state/import';
  const IMPORT_TAKEN = 1, IMPORT_BUSY = 2;  // what web_import answers (else refused)

  const canvas = document.getElementById('canvas');
  const face = document.getElementById('face');
  const keys = document.getElementById('keys');
  const message = document.getElementById('message');
  const context = canvas.getContext('2d');
  // What the browser test reads: the first paint after the page's start, readiness, how long
  // the last tap took to stop a run, whether every change has been saved, and the picture's
  // pixels per face pixel.
  const page = {
      firstPaintMs: null,
      ready: false,
      lastStopMs: null,
      idle: () => false,
      pictureScale: 1
  };
  window.velloranPage = page;

  // Shared memory needs the isolation headers. A server that sends none gets them from the
  // service worker, which serves the page from its second load on: the first load, once the
  // worker is ready, loads the page again, marked in its address so that a load that still
  // finds no isolation does not go on loading. The mark goes once the calculator has started,
  // so that a later load past the worker (a reload that skips the cache) loads it once more.
  // (Session storage cannot hold the mark: an isolated page has a session storage of its own.)
  const address = new URL(location.href);
  const AGAIN = 'isolated';
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
        .then(() => {
          if (!self.crossOriginIsolated && !address.searchParams.has(AGAIN)) {
            address.searchParams.set(AGAIN, '1');
            location.replace(address.href);
          }
        }).catch(() => {});
  }
  if (!self.crossOriginIsolated) {
    message.textContent = 'Starting the calculator needs its service worker or a server that ' +
                          'sends the cross-origin isolation headers.';
    return;
  }

  function toBase64(bytes) {
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  }
  function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  let api = null;
  let scale = 1;        // CSS pixels per pixel of the calculator's picture
  let portrait = false;
  let layoutShown = -1;
  let savePending = false;
  let shownText = '';

  function say(text) { message.textContent = text; }

  function save() {
    if (!api || !api.save()) return;
    const bytes = Module.FS.readFile(STATE_PATH);
    const text = toBase64(bytes);
    try {
      if (localStorage.getItem(STORAGE_KEY) !== text) localStorage.setItem(STORAGE_KEY, text);
    } catch (e) {
      say('The browser refused to keep the state: ' + e.message);
    }
  }

  // The face is drawn at the whole scale of the device's pixel ratio, as the desktop draws a
  // larger window: scale 1 is built in, the larger ones' pictures and glyphs are fetched.
  const artTaken = {
      1: true
  };
  let artWanted = 1;
  function artScale() {
      return Math.min(4, Math.max(1, Math.ceil((window.devicePixelRatio || 1) - 0.001)));
  }
  async function sharpen() {
      const wanted = artScale();
      if (!api || wanted === artWanted) return;
      artWanted = wanted;
      if (artTaken[wanted]) {
          api.drawAt(wanted);
          return;
      }
      try {
          const response = await fetch(`face-${wanted}x.bin`);
          if (!response.ok) return;
          const bytes = new Uint8Array(await response.arrayBuffer());
          const at = Module._malloc(bytes.length);
          Module.HEAPU8.set(bytes, at);
          artTaken[wanted] = api.art(at, bytes.length) === wanted;
          Module._free(at);
          if (artTaken[wanted] && artWanted !== wanted) api.drawAt(artWanted);
      } catch (e) { /* offline before the file was kept: the face stays at the scale it has */
      }
  }

  // Integer device pixels per face pixel keep the picture sharp at any pixel ratio.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    portrait = window.innerHeight > window.innerWidth * 1.1;
    const w = portrait ? 240 : 294, h = portrait ? 294 : 240;
    const room = Math.min((window.innerWidth - 16) / w, (window.innerHeight - 90) / h);
    scale = Math.max(1, Math.floor(room * ratio)) / ratio;
    canvas.style.width = w * scale + 'px';
    canvas.style.height = h * scale + 'px';
    face.style.width = w * scale + 'px';
    if (api) {
      api.setPortrait(portrait ? 1 : 0);
      layoutShown = -1;
      sharpen();
    }
  }

  function layoutKeys() {
    const rect = Module._malloc(16);
    for (const button of keys.children) {
      api.keyRect(Number(button.dataset.index), rect);
      const [x, y, w, h] = Module.HEAP32.subarray(rect >> 2, (rect >> 2) + 4);
      Object.assign(button.style, {left: x * scale + 'px', top: y * scale + 'px',
                                   width: w * scale + 'px', height: h * scale + 'px'});
    }
    Module._free(rect);
  }

  function makeKeys() {
    const count = api.keyCount();
    for (let index = 0; index < count; ++index) {
      const name = api.keyName(index);
      if (!name) continue;  // the lower half of ENTER
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = api.keyToken(index);
      button.dataset.index = index;
      button.setAttribute('aria-label', name);
      keys.appendChild(button);
    }
  }

  // The surface point under a pointer, in the picture's own pixels.
  function picturepoint(event) {
    const box = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) / scale),
            Math.floor((event.clientY - box.top) / scale)];
  }

  let pointerHeld = null;
  face.addEventListener('pointerdown', (event) => {
    if (!api || pointerHeld !== null || event.button > 0) return;
    if (api.closed()) { location.reload(); return; }
    pointerHeld = event.pointerId;
    face.setPointerCapture(event.pointerId);
    page.lastPressMs = performance.now();
    const [x, y] = picturepoint(event);
    // Watched from the press: a financial job stops at the touch, often before the lift, and a
    // program run at the lift.
    const wasRunning = api.running();
    api.pointer(1, x, y);
    if (wasRunning) watchStop();
    event.preventDefault();
  });
  function lift(event) {
    if (event.pointerId !== pointerHeld) return;
    pointerHeld = null;
    const [x, y] = picturepoint(event);
    api.pointer(0, x, y);
    savePending = true;
  }
  face.addEventListener('pointerup', lift);
  face.addEventListener('pointercancel', lift);

  // A run or a job stopped by a tap: how long from the press until the calculator stood still.
  function watchStop() {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      if (api.running() && performance.now() - page.lastPressMs < 5000) {
        channel.port2.postMessage(0);
        return;
      }
      page.lastStopMs = performance.now() - page.lastPressMs;
    };
    channel.port2.postMessage(0);
  }

  // Enter or Space on a focused key button presses that key (a click without a pointer).
  keys.addEventListener('click', (event) => {
    const button = event.target;
    if (event.detail !== 0 || !button.dataset.key) return;
    api.press(Number(button.dataset.index), 1);
    api.press(Number(button.dataset.index), 0);
    savePending = true;
  });

  let keyHeld = null;  // the keyboard key holding a face key
  function onKey(down, event) {
    if (!api) return;
    if (down && event.key === 'F1') {
      api.help();
      event.preventDefault();
      return;
    }
    if (event.key === 'Alt') {
      if (!event.repeat) api.showKeyMap(down ? 1 : 0);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const onButton = event.target.dataset && event.target.dataset.key;
    if (onButton && (event.key === 'Enter' || event.key === ' ')) return;
    if (down && event.repeat) {
      if (event.key === keyHeld) event.preventDefault();
      return;
    }
    if (api.key(down ? 1 : 0, event.key)) {
      event.preventDefault();
      keyHeld = down ? event.key : null;
      if (!down) savePending = true;
    }
  }
  document.addEventListener('keydown', (event) => onKey(true, event));
  document.addEventListener('keyup', (event) => onKey(false, event));
  window.addEventListener('blur', () => {
    if (!api) return;
    api.blur();
    api.showKeyMap(0);
  });

  // Copy and paste of X; a selection of the page's own text is copied as usual.
  document.addEventListener('copy', (event) => {
    if (!api || String(window.getSelection())) return;
    const text = api.copy();
    if (!text) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
  document.addEventListener('paste', (event) => {
    if (!api) return;
    api.paste(event.clipboardData.getData('text/plain'));
    savePending = true;
    event.preventDefault();
  });

  document.getElementById('export').addEventListener('click', () => {
    save();
    const bytes = Module.FS.readFile(STATE_PATH);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = 'velloran150';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  const importInput = document.getElementById('import');
  importInput.addEventListener('change', async () => {
    const file = importInput.files[0];
    importInput.value = '';
    if (!file || !api) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    Module.FS.writeFile(IMPORT_PATH, bytes);
    const taken = api.importState(IMPORT_PATH);
    try { Module.FS.unlink(IMPORT_PATH); } catch (e) { /* taken in: already moved */ }
    if (taken === IMPORT_TAKEN) {
      save();
      say('The state of ' + file.name + ' was imported.');
    } else if (taken === IMPORT_BUSY) {
      say(file.name + ' was not imported while the calculator runs; nothing was changed. ' +
          'Stop the run, then import it again.');
    } else {
      say(file.name + ' is no state file this calculator can read; nothing was changed.');
    }
  });

  document.getElementById('help').addEventListener('click', () => api && api.help());
  window.addEventListener('resize', fit);
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });

  function draw() {
    const size = Module._malloc(8);
    const pixels = api.frame(size);
    const [w, h] = Module.HEAP32.subarray(size >> 2, (size >> 2) + 2);
    Module._free(size);
    if (pixels) {
      // Shared memory cannot back an ImageData: the picture is copied out.
      const copy = Module.HEAPU8.slice(pixels, pixels + w * h * 4);
      const image = new ImageData(new Uint8ClampedArray(copy.buffer), w, h);
      if (canvas.width !== w || canvas.height !== h) {
          canvas.width = w;
          canvas.height = h;
      }
      context.putImageData(image, 0, 0);
      page.pictureScale = w / (h > w ? 240 : 294);
      if (page.firstPaintMs === null) page.firstPaintMs = performance.now();
    }
    const layout = api.layout();
    if (layout !== layoutShown) {
      layoutShown = layout;
      layoutKeys();
    }
    const text = api.displayText();
    if (text !== shownText) {
      shownText = text;
      const [line, annunciators, meaning] = text.split('\n');
      document.getElementById('display-line').textContent = line;
      document.getElementById('display-annunciators').textContent = annunciators;
      // An error message is read with what it means ("Error 0", "improper math").
      document.getElementById('display-meaning').textContent = meaning;
    }
    document.getElementById('off').style.display = api.closed() ? 'flex' : 'none';
    requestAnimationFrame(draw);
  }

  // Timer ticks and saves go on when the page draws no frames (a hidden tab).
  function tick() {
    api.tick();
    if (savePending && api.settled()) {
      savePending = false;
      save();
    }
  }

  fit();
  window.Module = {
    arguments: portrait ? ['--portrait'] : [],
    preRun: [() => {
      Module.FS.mkdir('/state');
      const kept = localStorage.getItem(STORAGE_KEY);
      if (kept) {
        try {
          Module.FS.writeFile(STATE_PATH, fromBase64(kept));
        } catch (e) {
          say('The kept state could not be read; the calculator starts afresh.');
        }
      }
    }],
    onRuntimeInitialized: () => {
      const c = Module.cwrap;
      api = {
          pointer: c('web_pointer', null, ['number', 'number', 'number']),
          press: c('web_press', null, ['number', 'number']),
          key: c('web_key', 'number', ['number', 'string']),
          blur: c('web_blur', null, []),
          showKeyMap: c('web_show_key_map', null, ['number']),
          tick: c('web_tick', null, []),
          art: c('web_art', 'number', ['number', 'number']),
          drawAt: c('web_draw_at', null, ['number']),
          frame: c('web_frame', 'number', ['number']),
          setPortrait: c('web_set_portrait', null, ['number']),
          displayText: c('web_display_text', 'string', []),
          settled: c('web_settled', 'number', []),
          running: c('web_running', 'number', []),
          closed: c('web_closed', 'number', []),
          save: c('web_save', 'number', []),
          importState: c('web_import', 'number', ['string']),
          copy: c('web_copy', 'string', []),
          paste: c('web_paste', null, ['string']),
          help: c('web_help', null, []),
          keyCount: c('web_key_count', 'number', []),
          keyToken: c('web_key_token', 'string', ['number']),
          keyName: c('web_key_name', 'string', ['number']),
          keyRect: c('web_key_rect', null, ['number', 'number']),
          layout: c('web_layout', 'number', []),
      };
    },
    postRun: [() => {
      // A kept state that did not load was put aside by the start, which began afresh.
      try {
        Module.FS.stat(STATE_PATH + '.bad');
        say('The state kept in this browser could not be read; the calculator starts afresh.');
      } catch (e) { /* it loaded, or there was none */ }
      makeKeys();
      fit();
      setInterval(tick, 5);
      requestAnimationFrame(draw);
      page.idle = () => !savePending && api.settled() === 1 && shownText === api.displayText();
      page.ready = true;
      if (address.searchParams.has(AGAIN)) {
        address.searchParams.delete(AGAIN);
        history.replaceState(history.state, '', address.href);
      }
      sharpen();
    }],
  };
  const script = document.createElement('script');
  script.src = 'velloran.js';
  document.body.appendChild(script);
})();
