// The page around the calculator: lays out the keys as buttons for the screen it is on, loads
// the calculator, shows its display on a canvas, passes on pointer, keyboard and clipboard
// events, tells a screen reader what the display settled on, and keeps the state in the
// browser's storage. The calculator itself is velloran.wasm (web/web_face.cpp).
'use strict';
(function () {
  const STORAGE_KEY = 'velloran.state';
  // A kept state that did not load whole, kept as it was so that it can still be exported.
  const BAD_KEY = 'velloran.state.bad';
  const STATE_PATH = '/state/velloran150';
  // The tape's file beside the state, kept in the browser as its text (the calculator keeps its
  // last 10,000 lines, as on the desktop, and sets a damaged one aside when it starts).
  const TAPE_KEY = 'velloran.tape';
  const TAPE_PATH = STATE_PATH + '.tape';
  const IMPORT_PATH = '/state/import';
  const IMPORT_TAKEN = 1, IMPORT_BUSY = 2;  // what web_import answers (else refused)
  // The calculator's files under their built names (tools/web.sh writes them in).
  const FILES = {'velloran.js': '@VELLORAN_JS@', 'velloran.wasm': '@VELLORAN_WASM@',
                 'velloran.worker.js': '@VELLORAN_WORKER_JS@', 'face-2x.bin': '@FACE_2X@',
                 'face-3x.bin': '@FACE_3X@', 'face-4x.bin': '@FACE_4X@'};
  const builtName = (name) => (FILES[name] && !FILES[name].startsWith('@') ? FILES[name] : name);

  // The keys in the calculator's key table order, from its key facts (tools/web.sh writes them
  // in): for each its batch token, the tone of the key, how its main label is printed, the
  // labels (main, f above the key, g on its front) and how each is spoken (an f label under a
  // bracket is spoken with the bracket's word); null for the lower half of ENTER. Then the
  // brackets over groups of f functions: the word and the keys it spans, left to right.
  const FACTS = @KEY_FACTS@;
  const KEYS = FACTS.keys;
  const BRACKETS = FACTS.brackets;

  // Where each key stands: the face's four rows of ten (the key table's row r is the seen
  // column 10 - r, its column the seen row), or, upright on a narrow screen, eight rows of five:
  // the left half of the face above its right half, which puts the digits and the operations
  // together as on a phone's calculator. ENTER is two rows tall in both.
  function placeOf(index, portrait) {
    const row = Math.floor(index / 4), column = index % 4;
    const seenColumn = 9 - row, seenRow = column;
    if (!portrait) return {row: seenRow + 1, column: seenColumn + 1};
    return seenColumn < 5 ? {row: seenRow + 1, column: seenColumn + 1}
                          : {row: seenRow + 5, column: seenColumn - 4};
  }

  // The display is the calculator's own picture: the display window in its bezel, cut from the
  // face it draws (in face pixels; the turned face has it at the bottom).
  const LCD = {x: 12, y: 5, width: 272, height: 47};
  const FACE_WIDTH = 294, FACE_HEIGHT = 240;

  const root = document.documentElement;
  const calculator = document.getElementById('calculator');
  const canvas = document.getElementById('canvas');
  const info = document.getElementById('info');
  const keys = document.getElementById('keys');
  const message = document.getElementById('message');
  const displayLine = document.getElementById('display-line');
  const displayAnnunciators = document.getElementById('display-annunciators');
  const displayMeaning = document.getElementById('display-meaning');
  const context = canvas.getContext('2d');
  const infoContext = info.getContext('2d');

  // What the browser test reads: the first paint after the page's start, readiness (with the
  // display's scale fetched, or given up), how long
  // the last tap took to stop a run, whether every change has been saved, the scale the display
  // is drawn at, and the calculator's display text of this moment (the live region says only
  // what settled).
  const page = {
    firstPaintMs: null,
    ready: false,
    lastStopMs: null,
    idle: () => false,
    pictureScale: 1,
    sharp: () => false,
    displayText: () => '',
    portrait: false,
  };
  window.velloranPage = page;

  function say(text) { message.textContent = text; }

  // ---------------------------------------------------------------- isolation
  // Shared memory needs the isolation headers. A server that sends none gets them from the
  // service worker, which serves the page from its second load on: the first load shows
  // nothing, and once the worker is ready loads the page again, marked in its address so that
  // a load that still finds no isolation does not go on loading. The mark goes once the
  // calculator has started, so that a later load past the worker (a reload that skips the
  // cache) loads it once more. (Session storage cannot hold the mark: an isolated page has a
  // session storage of its own.)
  // Where the page is isolated already the worker is registered once the calculator has
  // started, so that the files it keeps come from the browser's cache, not a second download.
  const address = new URL(location.href);
  const AGAIN = 'isolated';
  const registerWorker = () => navigator.serviceWorker.register('sw.js', {updateViaCache: 'all'})
      .then(() => navigator.serviceWorker.ready);
  if (!self.crossOriginIsolated) {
    const notStarted = () => {
      root.classList.remove('isolating');
      say('Starting the calculator needs its service worker or a server that sends the ' +
          'cross-origin isolation headers.');
    };
    if (!('serviceWorker' in navigator) || address.searchParams.has(AGAIN)) {
      notStarted();
    } else {
      // A worker that does not come (a browser that keeps none) leaves the message shown.
      const slow = setTimeout(notStarted, 3000);
      registerWorker().then(() => {
        clearTimeout(slow);
        address.searchParams.set(AGAIN, '1');
        location.replace(address.href);
      }).catch(notStarted);
    }
    return;
  }

  // ---------------------------------------------------------------- the keys
  const buttons = [];  // by key table index
  let keyboardKeys = [];  // captions of each key's keyboard keys, once the calculator is there

  function keyName(index) {
    const key = KEYS[index];
    let name = key.spoken;
    if (key.f) name += '; f: ' + key.spokenF;
    if (key.g) name += '; g: ' + key.spokenG;
    if (keyboardKeys[index]) name += '; keyboard ' + keyboardKeys[index].join(' or ');
    return name;
  }

  function makeKeys() {
    KEYS.forEach((key, index) => {
      if (!key) return;
      const {token, tone, print, label: main, f, g} = key;
      const button = document.createElement('button');
      button.type = 'button';
      button.className = `${tone} ${print}`;
      button.dataset.key = token;
      button.dataset.index = index;
      // The labels are drawn from attributes (see the page's style): the button's name says
      // them all, and its text is its name alone.
      const span = (className, label) => {
        const element = document.createElement('span');
        element.className = className;
        if (label !== undefined) element.dataset.label = label;
        return element;
      };
      const cap = span('cap');
      const top = span('top', print === 'tall' ? undefined : main);
      if (print === 'tall') for (const letter of main) top.appendChild(span('letter', letter));
      cap.append(top, span('front', g));
      button.append(span('f-print', f), cap, span('keyboard-key'));
      button.setAttribute('aria-label', keyName(index));
      buttons[index] = button;
    });
    for (const bracket of BRACKETS) {
      const mark = document.createElement('div');
      mark.className = 'bracket';
      mark.setAttribute('aria-hidden', 'true');
      const word = document.createElement('span');
      word.textContent = bracket.text;
      mark.appendChild(word);
      bracket.element = mark;
    }
  }

  // The keyboard keys, from the calculator's own keyboard map: in each key's name, and shown on
  // the keys while Alt is held.
  function nameKeys() {
    keyboardKeys = KEYS.map((key, index) => (key ? api.keyBrowserKeys(index).split('\t') : []));
    KEYS.forEach((key, index) => {
      if (!key) return;
      buttons[index].setAttribute('aria-label', keyName(index));
      buttons[index].setAttribute('aria-keyshortcuts', keyboardKeys[index].join(' '));
      buttons[index].querySelector('.keyboard-key').textContent = api.keyCaption(index);
    });
  }

  // ---------------------------------------------------------------- the layout
  let portrait = null;
  let drawScale = 1;  // the scale the calculator draws its display at

  // The scale whose display, one device pixel per picture pixel, fits the room best.
  function scaleFor(cssWidth) {
    const ratio = window.devicePixelRatio || 1;
    return Math.max(1, Math.min(4, Math.floor(cssWidth * ratio / LCD.width)));
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth, height = window.innerHeight;
    const upright = width < 560 || height > width * 1.05;
    const barHeight = 64;
    let calculatorWidth, unit, keyHeight;
    if (upright) {
      // Eight rows of five across the width; the keys as tall as the height leaves them.
      calculatorWidth = Math.min(width - 8, 560);
      unit = calculatorWidth / 150;
    } else {
      // The face's proportions, as large as the window allows, but no wider than the display
      // drawn at its largest scale lets it look whole (and no narrower than 44-pixel keys need).
      const sharpWidth = LCD.width * 4 / ratio / 0.75;
      calculatorWidth =
          Math.max(520, Math.min(width - 16, (height - barHeight) * 294 / 240, sharpWidth));
      unit = calculatorWidth / 300;
    }
    unit = Math.max(unit, 1.6);
    const inner = calculatorWidth - 4 * unit;
    drawScale = scaleFor(inner);
    const lcdHeight = LCD.height * drawScale / ratio;
    if (upright) {
      const room = height - barHeight - lcdHeight - 12 * unit;
      keyHeight = Math.max(52, Math.min(room / 8, (inner / 5) * 1.25));
    } else {
      const room = height - barHeight - lcdHeight - 12 * unit;
      keyHeight = Math.max(52, Math.min(room / 4, inner * 0.2));
    }
    // Each row holds a bracket's line, the f labels and the key: the labels' unit follows the
    // height of the rows as well.
    unit = Math.max(1.4, Math.min(unit, keyHeight / (upright ? 38 : 44)));
    calculator.classList.toggle('upright', upright);
    calculator.style.width = calculatorWidth + 'px';
    root.style.setProperty('--u', unit.toFixed(3) + 'px');
    document.querySelector('main').style.setProperty('--u', unit.toFixed(3) + 'px');
    keys.style.gridTemplateColumns = `repeat(${upright ? 5 : 10}, 1fr)`;
    keys.style.gridAutoRows = keyHeight.toFixed(1) + 'px';
    canvas.style.width = LCD.width * drawScale / ratio + 'px';
    canvas.style.height = LCD.height * drawScale / ratio + 'px';
    info.style.width = FACE_WIDTH * drawScale / ratio + 'px';
    info.style.height = FACE_HEIGHT * drawScale / ratio + 'px';
    page.portrait = upright;
    if (upright !== portrait) {
      portrait = upright;
      placeKeys();
    }
    placeBrackets();
    if (api) sharpen();
  }

  // The buttons in the grid, and in the page's order row by row as they are shown, so that Tab
  // walks them as they are read.
  function placeKeys() {
    const placed = [];
    buttons.forEach((button, index) => {
      if (!button) return;
      const place = placeOf(index, portrait);
      button.style.gridRow = index === 18 ? `${place.row} / span 2` : `${place.row}`;
      button.style.gridColumn = `${place.column}`;
      placed.push({button, place});
    });
    placed.sort((a, b) => a.place.row - b.place.row || a.place.column - b.place.column);
    for (const {button} of placed) keys.appendChild(button);
    for (const bracket of BRACKETS) keys.appendChild(bracket.element);
  }

  function placeBrackets() {
    const box = keys.getBoundingClientRect();
    for (const bracket of BRACKETS) {
      const first = buttons[bracket.keys[0]].getBoundingClientRect();
      const last = buttons[bracket.keys[bracket.keys.length - 1]].getBoundingClientRect();
      Object.assign(bracket.element.style, {
        left: first.left - box.left + 'px',
        width: last.right - first.left + 'px',
        top: first.top - box.top + 'px',
      });
    }
  }

  // ---------------------------------------------------------------- the calculator's pictures
  // The display is drawn at the scale that fills its box with one device pixel per pixel: scale
  // 1 is built in, the larger ones' pictures and glyphs are fetched when first needed.
  const artTaken = {1: true};
  let artWanted = 1;
  let artFetches = 0;
  async function sharpen() {
    const wanted = drawScale;
    if (!api || wanted === artWanted) return;
    artWanted = wanted;
    if (artTaken[wanted]) {
      api.drawAt(wanted);
      return;
    }
    ++artFetches;
    try {
      const response = await fetch(builtName(`face-${wanted}x.bin`));
      if (!response.ok) return;
      const bytes = new Uint8Array(await response.arrayBuffer());
      const at = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, at);
      artTaken[wanted] = api.art(at, bytes.length) === wanted;
      Module._free(at);
      if (artTaken[wanted] && artWanted !== wanted) api.drawAt(artWanted);
    } catch (e) { /* offline before the file was kept: the display stays at the scale it has */
    } finally {
      --artFetches;
    }
  }

  // Rows of the picture (RGBA, width w) from (x, y), w x h, turned by 180 degrees when asked.
  function cut(pixels, frameWidth, x, y, w, h, turn) {
    const out = new Uint8ClampedArray(w * h * 4);
    for (let row = 0; row < h; ++row) {
      const from = pixels + ((y + row) * frameWidth + x) * 4;
      out.set(Module.HEAPU8.subarray(from, from + w * 4), row * w * 4);
    }
    if (turn) new Uint32Array(out.buffer).reverse();
    return new ImageData(out, w, h);
  }

  function show(target, targetContext, image) {
    if (target.width !== image.width || target.height !== image.height) {
      target.width = image.width;
      target.height = image.height;
    }
    targetContext.putImageData(image, 0, 0);
  }

  // ---------------------------------------------------------------- input
  let api = null;
  let savePending = false;
  let handedOver = false;

  function turnOn() { location.reload(); }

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

  // RCL g ← pastes the browser's clipboard into X: the page reads it first (the browser may ask
  // the user), then the key goes down; a lift that came meanwhile follows at once. A refused
  // read is said and presses nothing.
  let clipboardRead = null;  // the read that the key held waits for
  let readsPending = 0;
  function readClipboard() {
    if (!navigator.clipboard || !navigator.clipboard.readText)
      return Promise.reject(new Error('this browser lets no page read its clipboard'));
    return navigator.clipboard.readText();
  }
  function pressing(index, down, up) {
    if (!api.keyPastes(index)) {
      down();
      return;
    }
    ++readsPending;
    clipboardRead = readClipboard().then((text) => {
      api.clipboardText(text);
      down();
      return true;
    }, (error) => {
      say('The browser did not let the calculator read the clipboard (' + error.message +
          '); nothing was pasted.');
      return false;
    });
    clipboardRead.then(() => setTimeout(() => --readsPending));
  }
  function lifting(up) {
    const read = clipboardRead;
    clipboardRead = null;
    if (read) read.then((pressed) => pressed && up()); else up();
  }

  // A copy (STO g ←) goes to the browser's clipboard; within the page's copy event (Ctrl+C) the
  // event carries it.
  let copyEvent = false;
  function clipboardCopied(text) {
    if (copyEvent) return;
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      say('This browser lets no page write to its clipboard; nothing was copied.');
      return;
    }
    navigator.clipboard.writeText(text).catch((error) => {
      say('The browser did not let the calculator write to the clipboard (' + error.message +
          '); nothing was copied.');
    });
  }

  // Watched from the press: a financial job stops at the touch, often before the lift, and a
  // program run at the lift.
  function pressKey(index) {
    page.lastPressMs = performance.now();
    buttons[index].classList.add('down');
    pressing(index, () => {
      const wasRunning = api.running();
      api.press(index, 1);
      if (wasRunning) watchStop();
    });
  }
  function liftKey(index) {
    buttons[index].classList.remove('down');
    lifting(() => {
      api.press(index, 0);
      savePending = true;
    });
  }

  let pointerHeld = null;  // {id, index}
  keys.addEventListener('pointerdown', (event) => {
    const button = event.target.closest('button[data-index]');
    if (!api || handedOver || !button || pointerHeld || event.button > 0) return;
    if (api.closed()) { turnOn(); return; }
    const index = Number(button.dataset.index);
    pointerHeld = {id: event.pointerId, index};
    button.setPointerCapture(event.pointerId);
    pressKey(index);
    event.preventDefault();
  });
  function lift(event) {
    if (!pointerHeld || event.pointerId !== pointerHeld.id) return;
    const {index} = pointerHeld;
    pointerHeld = null;
    liftKey(index);
  }
  keys.addEventListener('pointerup', lift);
  keys.addEventListener('pointercancel', lift);
  keys.addEventListener('contextmenu', (event) => event.preventDefault());

  // Enter or Space on a focused key button presses that key (a click without a pointer).
  keys.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-index]');
    if (!api || handedOver || event.detail !== 0 || !button) return;
    if (api.closed()) { turnOn(); return; }
    pressKey(Number(button.dataset.index));
    liftKey(Number(button.dataset.index));
  });

  // The information screens (the register windows, the hints) are the calculator's picture
  // whole; a tap on it goes to the calculator as on the desktop.
  function infoPoint(event) {
    const box = info.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) * FACE_WIDTH / box.width),
            Math.floor((event.clientY - box.top) * FACE_HEIGHT / box.height)];
  }
  info.addEventListener('pointerdown', (event) => {
    if (event.target !== info) return;
    if (!api || event.button > 0) return;
    api.pointer(1, ...infoPoint(event));
    event.preventDefault();
  });
  info.addEventListener('pointerup', (event) => {
    if (!api) return;
    api.pointer(0, ...infoPoint(event));
    savePending = true;
  });
  document.getElementById('off').addEventListener('pointerdown', () => api && turnOn());
  // The marks of the panel as buttons: a tap at the mark, where the turned face has it turned.
  const MARKS = {'info-close': [274, 15], 'info-hints': [274, 32]};
  for (const [id, [x, y]] of Object.entries(MARKS)) {
    document.getElementById(id).addEventListener('click', (event) => {
      if (!api) return;
      const [tx, ty] = api.layout() === 1 ? [FACE_WIDTH - x, FACE_HEIGHT - y] : [x, y];
      api.pointer(1, tx, ty);
      api.pointer(0, tx, ty);
      savePending = true;
      event.stopPropagation();
      requestAnimationFrame(() => (api.screen() === 0 ? keys.querySelector('button') :
                                                        event.target).focus());
    });
  }

  let keyHeld = null;  // the keyboard key holding a face key, and where it is on the keyboard
  let keyHeldCode = null;
  function onKey(down, event) {
    if (!api || handedOver) return;
    if (down && event.key === 'F1') {
      api.help();
      event.preventDefault();
      return;
    }
    if (event.key === 'Alt') {
      if (!event.repeat) calculator.classList.toggle('key-map', down);
      event.preventDefault();
      return;
    }
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, as on the desktop (the tape has its button:
    // the browsers keep Ctrl+T for a new tab).
    if (down && (event.ctrlKey || event.metaKey) && !event.altKey) {
      const key = event.key.toLowerCase();
      if (key === 'z' || key === 'y') {
        event.preventDefault();
        undo(key === 'y' || event.shiftKey);
        return;
      }
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const onButton = event.target.closest && event.target.closest('button, input, label, a');
    if (onButton && (event.key === 'Enter' || event.key === ' ')) return;
    if (down && event.repeat) {
      if (event.key === keyHeld) event.preventDefault();
      return;
    }
    // Off, any key turns the calculator on.
    if (down && api.closed() && event.key !== 'Tab' && event.key !== 'Shift') {
      event.preventDefault();
      turnOn();
      return;
    }
    if (down) {
      const index = api.keyboardIndex(event.key);
      if (index < 0) return;
      event.preventDefault();
      if (keyHeld !== null) return;  // one key at a time, as with one finger
      keyHeld = event.key;
      keyHeldCode = event.code;
      pressing(index, () => api.key(1, event.key));
    } else if (keyHeld !== null && (event.key === keyHeld || event.code === keyHeldCode)) {
      // The same key let go, also when Shift went up first (F for FV, then f).
      event.preventDefault();
      const key = keyHeld;
      keyHeld = null;
      lifting(() => {
        api.key(0, key);
        savePending = true;
      });
    }
  }
  document.addEventListener('keydown', (event) => onKey(true, event));
  document.addEventListener('keyup', (event) => onKey(false, event));
  window.addEventListener('blur', () => {
    calculator.classList.remove('key-map');
    keyHeld = null;
    if (api) api.blur();
  });

  // Copy and paste of X; a selection of the page's own text is copied as usual.
  document.addEventListener('copy', (event) => {
    if (!api || handedOver || String(window.getSelection())) return;
    copyEvent = true;
    const text = api.copy();
    copyEvent = false;
    if (!text) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
  document.addEventListener('paste', (event) => {
    if (!api || handedOver) return;
    api.paste(event.clipboardData.getData('text/plain'));
    savePending = true;
    event.preventDefault();
  });

  // ---------------------------------------------------------------- the state
  function toBase64(bytes) {
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  }
  function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  function save() {
    if (!api || handedOver || !api.save()) return;
    const bytes = Module.FS.readFile(STATE_PATH);
    const text = toBase64(bytes);
    try {
      if (localStorage.getItem(STORAGE_KEY) !== text) localStorage.setItem(STORAGE_KEY, text);
    } catch (e) {
      say('The browser refused to keep the state: ' + e.message);
    }
    let tape = null;
    try {
      tape = Module.FS.readFile(TAPE_PATH, {encoding: 'utf8'});
    } catch (e) { /* no tape written yet, or it was set aside */ }
    try {
      if (tape !== null && localStorage.getItem(TAPE_KEY) !== tape)
        localStorage.setItem(TAPE_KEY, tape);
    } catch (e) {
      say('The browser refused to keep the tape: ' + e.message);
    }
  }

  function download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  document.getElementById('export').addEventListener('click', () => {
    save();
    download(Module.FS.readFile(STATE_PATH), 'velloran150');
  });

  // The damaged copy: kept in the browser beside the state until another replaces it.
  const exportBad = document.getElementById('export-bad');
  function keepBad(bytes) {
    try {
      localStorage.setItem(BAD_KEY, toBase64(bytes));
    } catch (e) {
      say('The browser refused to keep the damaged state: ' + e.message);
    }
  }
  function showBadExport() { exportBad.hidden = localStorage.getItem(BAD_KEY) === null; }
  exportBad.addEventListener('click', () => {
    const kept = localStorage.getItem(BAD_KEY);
    if (kept !== null) download(fromBase64(kept), 'velloran150.bad');
  });
  showBadExport();

  const importInput = document.getElementById('import');
  importInput.addEventListener('change', async () => {
    const file = importInput.files[0];
    importInput.value = '';
    if (!file || !api || handedOver) return;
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
  window.addEventListener('resize', layout);
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });

  // ---------------------------------------------------------------- undo and the panels
  // Undo and redo from the keyboard and from the buttons (the way on a touch screen); a
  // refusal ("Undo waits for the run to end") is said in the message line.
  function undo(redo) {
    if (!api || handedOver || api.closed()) return;
    const answer = api.undo(redo ? 1 : 0);
    say(answer === 0 ? '' : api.undoText(answer, redo ? 1 : 0));
    savePending = true;
  }
  document.getElementById('undo').addEventListener('click', () => undo(false));
  document.getElementById('redo').addEventListener('click', () => undo(true));

  // One panel below the calculator at a time: the tape, the schedule (a table under a chart of
  // the balance) or a cash-flow diagram (SVG); its button again closes it.
  const panels = document.getElementById('panels');
  const panelButtons = {tape: 'show-tape', schedule: 'show-schedule', tvm: 'show-tvm',
                        cf: 'show-cf'};
  let panelShown = null, panelDrawn = null;
  function togglePanel(kind) {
    panelShown = panelShown === kind ? null : kind;
    for (const [name, id] of Object.entries(panelButtons))
      document.getElementById(id).setAttribute('aria-pressed', String(name === panelShown));
    panelDrawn = null;
    drawPanel();
  }
  for (const [name, id] of Object.entries(panelButtons))
    document.getElementById(id).addEventListener('click', () => togglePanel(name));

  function element(tag, text, attributes) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
    return e;
  }
  function section(title) {
    const s = element('section', undefined, {'aria-labelledby': 'panel-title', class: 'panel'});
    s.append(element('h2', title, {id: 'panel-title'}));
    return s;
  }
  function tapePanel() {
    const s = section('Tape');
    const lines = api.tape().split('\n').filter((line) => line !== '');
    const list = element('ol', undefined, {'aria-label': 'Operations, oldest first'});
    for (const line of lines) list.append(element('li', line));
    if (lines.length === 0) s.append(element('p', 'Nothing keyed yet.'));
    s.append(list);
    const copy = element('button', 'Copy tape', {type: 'button'});
    copy.addEventListener('click', () => navigator.clipboard &&
        navigator.clipboard.writeText(api.tape()).then(() => say('The tape was copied.'),
                                                       () => say('The browser refused the copy.')));
    const saveTape = element('button', 'Save tape', {type: 'button'});
    saveTape.addEventListener('click', () => {
      const url = URL.createObjectURL(new Blob([api.tape()], {type: 'text/plain'}));
      const a = element('a', undefined, {href: url, download: 'velloran-tape.txt'});
      a.click();
      URL.revokeObjectURL(url);
    });
    const clear = element('button', 'Clear tape', {type: 'button'});
    clear.addEventListener('click', () => {
      api.tapeClear();
      save();
      panelDrawn = null;
      drawPanel();
    });
    const row = element('div', undefined, {class: 'panel-buttons'});
    row.append(copy, saveTape, clear);
    s.append(row);
    requestAnimationFrame(() => { list.scrollTop = list.scrollHeight; });
    return s;
  }
  function schedulePanel() {
    const s = section('Amortization schedule');
    const csv = api.scheduleCsv(12);
    if (csv.startsWith('!')) {
      s.append(element('p', 'No schedule: ' + csv.slice(1) + '.'));
      return s;
    }
    const rows = csv.trim().split('\n').slice(1).map((line) => line.split(','));
    const groups = rows.filter((r) => r[0] === 'subtotal');
    // The chart, as the window draws it: for each group the balance after it as a bar, and
    // beside it the interest paid in the group over the principal, with its text alternative.
    const largest = Math.max(
        ...groups.map((g) => Math.max(Math.abs(+g[5]), Math.abs(+g[3]) + Math.abs(+g[4]))), 1);
    const width = 20 + groups.length * 8, ns = 'http://www.w3.org/2000/svg';
    const chart = document.createElementNS(ns, 'svg');
    chart.setAttribute('viewBox', `0 0 ${width} 60`);
    chart.setAttribute('preserveAspectRatio', 'none');
    chart.setAttribute('class', 'balance-chart');
    chart.setAttribute('role', 'img');
    const sum = (column) => groups.reduce((total, g) => total + Math.abs(+g[column]), 0);
    chart.setAttribute('aria-label', `The balance after each group of 12 payments, from ${
        groups.length ? groups[0][5] : 0} to ${groups.length ? groups[groups.length - 1][5] : 0
        }, and the interest against the principal paid in each group (in all ${
        +sum(3).toFixed(2)} interest, ${+sum(4).toFixed(2)} principal)`);
    const bar = (kind, x, bottom, h) => {
      const rect = document.createElementNS(ns, 'rect');
      for (const [a, v] of [['class', kind], ['x', x], ['y', bottom - h], ['width', 3],
                            ['height', h]])
        rect.setAttribute(a, v);
      chart.append(rect);
    };
    const height = (value) => Math.round(Math.abs(+value) / largest * 50);
    groups.forEach((g, k) => {
      const interest = height(g[3]), principal = height(g[4]);
      bar('balance', 10 + k * 8, 55, height(g[5]));
      bar('principal', 13 + k * 8, 55, principal);
      bar('interest', 13 + k * 8, 55 - principal, interest);
    });
    s.append(chart);
    const table = element('table');
    table.append(element('caption', 'Each group of 12 payments with its subtotals, then the totals'));
    const head = element('tr');
    for (const title of ['Payments', 'Interest', 'Principal', 'Balance'])
      head.append(element('th', title, {scope: 'col'}));
    const thead = element('thead');
    thead.append(head);
    table.append(thead);
    const body = element('tbody');
    for (const r of rows.filter((r) => r[0] !== 'payment')) {
      const tr = element('tr');
      tr.append(element('th', r[0] === 'total' ? 'Total' : r[2], {scope: 'row'}));
      for (const cell of r.slice(3)) tr.append(element('td', cell));
      body.append(tr);
    }
    table.append(body);
    s.append(table);
    return s;
  }
  function diagramPanel(kind) {
    const s = section(kind === 'cf' ? 'Cash flows' : 'Time value of money');
    const holder = element('div', undefined, {class: 'diagram'});
    // Our own picture: its texts are escaped where it is made.
    holder.innerHTML = api.diagramSvg(kind === 'cf' ? 1 : 0);
    s.append(holder);
    return s;
  }
  function drawPanel() {
    if (!api) return;
    if (!panelShown) {
      panels.replaceChildren();
      return;
    }
    // Drawn again when something that it shows may have changed.
    const stamp = panelShown + ':' + api.tapeVersion() + ':' + api.displayText();
    if (stamp === panelDrawn) return;
    panelDrawn = stamp;
    const make = {tape: tapePanel, schedule: schedulePanel, tvm: () => diagramPanel('tvm'),
                  cf: () => diagramPanel('cf')}[panelShown];
    panels.replaceChildren(make());
  }

  // ---------------------------------------------------------------- the live region
  // A screen reader hears what the display settled on: the result of a key, a message, "Off";
  // during a run or a job once "Running", then its result.
  // An error message is read with what it means ("Error 0", "improper math").
  let announced = null;
  function announce(text) {
    if (text === announced) return;
    announced = text;
    const [line, annunciators, meaning] = text.split('\n');
    displayLine.textContent = line;
    displayAnnunciators.textContent = annunciators || '';
    displayMeaning.textContent = meaning || '';
  }

  const OFF_TEXT = 'Off\n\n', RUNNING_TEXT = 'Running\n\n';
  function follow() {
    if (api.closed()) {
      announce(OFF_TEXT);
      return;
    }
    if (api.running()) {
      announce(RUNNING_TEXT);
      return;
    }
    if (api.settled()) {
      announce(api.displayText());
      drawPanel();
    }
  }

  // ---------------------------------------------------------------- drawing
  function draw() {
    if (handedOver) return;
    const size = Module._malloc(8);
    const pixels = api.frame(size);
    const [w, h] = Module.HEAP32.subarray(size >> 2, (size >> 2) + 2);
    Module._free(size);
    const turned = api.layout() === 1;
    const infoShown = api.screen() !== 0;
    calculator.classList.toggle('turned', turned);
    calculator.classList.toggle('info', infoShown);
    calculator.classList.toggle('hints', api.screen() === 2);
    calculator.classList.toggle('off', api.closed() === 1);
    if (pixels) {
      const k = w / FACE_WIDTH;
      if (infoShown) {
        show(info, infoContext, cut(pixels, w, 0, 0, w, h, turned));
      } else {
        // Turned, the face is the same picture turned by 180 degrees.
        const x = turned ? FACE_WIDTH - LCD.x - LCD.width : LCD.x;
        const y = turned ? FACE_HEIGHT - LCD.y - LCD.height : LCD.y;
        show(canvas, context, cut(pixels, w, x * k, y * k, LCD.width * k, LCD.height * k, turned));
      }
      page.pictureScale = k;
      if (page.firstPaintMs === null) page.firstPaintMs = performance.now();
    }
    follow();
    requestAnimationFrame(draw);
  }

  // Timer ticks and saves go on when the page draws no frames (a hidden tab).
  function tick() {
    if (handedOver) return;
    api.tick();
    if (savePending && api.settled()) {
      savePending = false;
      save();
    }
  }

  // ---------------------------------------------------------------- one tab holds it
  // Two tabs would overwrite each other's state: the first holds the calculator, a later one
  // says that it is open elsewhere and offers to take it over; the tab that gives it up saves
  // first and then shows the same offer.
  const LOCK = 'velloran-calculator';
  const channel = 'BroadcastChannel' in self ? new BroadcastChannel('velloran') : null;
  let releaseLock = null;
  let started = false;

  function holdLock(granted) {
    return new Promise((release) => {
      releaseLock = release;
      granted();
    });
  }

  function offerTakeOver() {
    document.body.classList.add('elsewhere');
    document.getElementById('take-over').focus();
  }

  document.getElementById('take-over').addEventListener('click', () => {
    if (channel) channel.postMessage('take-over');
    navigator.locks.request(LOCK, () => {
      if (started) {  // this tab gave the calculator away: it starts again afresh
        location.reload();
        return new Promise(() => {});
      }
      return holdLock(() => {
        document.body.classList.remove('elsewhere');
        start();
      });
    });
  });

  if (channel) {
    channel.onmessage = (event) => {
      if (event.data !== 'take-over' || !releaseLock || handedOver) return;
      save();
      handedOver = true;
      offerTakeOver();
      releaseLock();
      releaseLock = null;
    };
  }

  // ---------------------------------------------------------------- the start
  makeKeys();
  layout();

  // What the start found of the kept state (web_start_load).
  const START_LOADED_OVERSIZED = 2;
  const START_NOT_LOADED = 3;
  let keptUnreadable = false;  // the kept text was no base64 at all

  function start() {
    started = true;
    window.Module = {
      arguments: [],
      locateFile: (name) => builtName(name),
      clipboardCopied,
      preRun: [() => {
        Module.FS.mkdir('/state');
        const kept = localStorage.getItem(STORAGE_KEY);
        if (kept) {
          try {
            Module.FS.writeFile(STATE_PATH, fromBase64(kept));
          } catch (e) {
            // Not even its text decodes: the text itself is what is kept.
            keptUnreadable = true;
            keepBad(new TextEncoder().encode(kept));
          }
        }
        const tape = localStorage.getItem(TAPE_KEY);
        if (tape !== null) Module.FS.writeFile(TAPE_PATH, tape);
      }],
      onRuntimeInitialized: () => {
        const c = Module.cwrap;
        api = {
          pointer: c('web_pointer', null, ['number', 'number', 'number']),
          press: c('web_press', null, ['number', 'number']),
          key: c('web_key', 'number', ['number', 'string']),
          blur: c('web_blur', null, []),
          tick: c('web_tick', null, []),
          art: c('web_art', 'number', ['number', 'number']),
          drawAt: c('web_draw_at', null, ['number']),
          frame: c('web_frame', 'number', ['number']),
          displayText: c('web_display_text', 'string', []),
          settled: c('web_settled', 'number', []),
          running: c('web_running', 'number', []),
          closed: c('web_closed', 'number', []),
          save: c('web_save', 'number', []),
          importState: c('web_import', 'number', ['string']),
          copy: c('web_copy', 'string', []),
          paste: c('web_paste', null, ['string']),
          help: c('web_help', null, []),
          keyCaption: c('web_key_caption', 'string', ['number']),
          keyBrowserKeys: c('web_key_browser_keys', 'string', ['number']),
          layout: c('web_layout', 'number', []),
          screen: c('web_screen', 'number', []),
          keyboardIndex: c('web_keyboard_index', 'number', ['string']),
          keyPastes: c('web_key_pastes', 'number', ['number']),
          clipboardText: c('web_clipboard_text', null, ['string']),
          undo: c('web_undo', 'number', ['number']),
          undoText: c('web_undo_text', 'string', ['number', 'number']),
          tape: c('web_tape', 'string', []),
          tapeVersion: c('web_tape_version', 'number', []),
          tapeClear: c('web_tape_clear', null, []),
          scheduleCsv: c('web_schedule_csv', 'string', ['number']),
          diagramSvg: c('web_diagram_svg', 'string', ['number']),
        };
      },
      postRun: [() => {
        // A kept state that did not load whole was put aside by the start: it is kept in the
        // browser to be exported, and the page says what was loaded.
        try {
          keepBad(Module.FS.readFile(STATE_PATH + '.bad'));
        } catch (e) { /* it loaded whole, or there was none */ }
        const load = Module.ccall('web_start_load', 'number', [], []);
        if (load === START_LOADED_OVERSIZED) {
          say('The state kept in this browser held more than its program; its state was ' +
              'loaded, and the whole of it is kept: Export damaged state saves it.');
        } else if (load === START_NOT_LOADED || keptUnreadable) {
          say('The state kept in this browser could not be read; the calculator starts ' +
              'afresh. It is kept: Export damaged state saves it.');
        }
        showBadExport();
        nameKeys();
        setInterval(tick, 5);
        requestAnimationFrame(draw);
        page.idle = () => !savePending && readsPending === 0 && api.settled() === 1 &&
                          announced === (api.closed() ? OFF_TEXT : api.displayText());
        page.displayText = () => api.displayText().split('\n')[0];
        page.ready = true;
        page.sharp = () => artFetches === 0 && artWanted === drawScale;
        if (address.searchParams.has(AGAIN)) {
          address.searchParams.delete(AGAIN);
          history.replaceState(history.state, '', address.href);
        }
        sharpen();
        // The worker keeps what it serves: the display's scale is fetched once more through
        // it (from the browser's cache) so that it is there offline too.
        if ('serviceWorker' in navigator) {
          registerWorker().then(() => navigator.serviceWorker.controller || new Promise(
              (done) => navigator.serviceWorker.addEventListener('controllerchange', done))
          ).then(() => {
            if (artWanted > 1) return fetch(builtName(`face-${artWanted}x.bin`));
          }).catch(() => {});
        }
      }],
    };
    const script = document.createElement('script');
    script.src = builtName('velloran.js');
    document.body.appendChild(script);
  }

  if (navigator.locks) {
    navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
      if (!lock) {
        offerTakeOver();
        return null;
      }
      return holdLock(start);
    });
  } else {
    start();
  }
})();
