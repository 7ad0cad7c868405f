// The web app in a real browser: Debian's Chromium driven by playwright-core, the page served
// from 127.0.0.1. Keys are pressed with real clicks on the key buttons and real key presses;
// display texts, state files and pictures are compared with the desktop program's batch mode.
//
//   VELLORAN_WEBAPP=DIR VELLORAN_BINARY=velloran node --test web.test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawn, spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {chromium} from 'playwright-core';
import {startServer} from './server.mjs';

const WEBAPP = process.env.VELLORAN_WEBAPP;
const VELLORAN = process.env.VELLORAN_BINARY;
assert.ok(WEBAPP && VELLORAN, 'VELLORAN_WEBAPP and VELLORAN_BINARY must be set');
const work = mkdtempSync(join(tmpdir(), 'velloran-web-'));

// A file of the web app by its name before tools/web.sh put its hash in ("velloran.wasm").
function builtFile(name) {
  const dot = name.indexOf('.');
  const pattern = new RegExp(`^${name.slice(0, dot).replace('.', '\\.')}\\.[0-9a-f]{12}` +
                             `${name.slice(dot).replace('.', '\\.')}$`);
  const found = readdirSync(WEBAPP).filter((file) => pattern.test(file));
  assert.equal(found.length, 1, `one built ${name} in ${WEBAPP}: ${found}`);
  return found[0];
}

// The browser on PATH (or in VELLORAN_CHROMIUM); Playwright downloads none.
function chromiumPath() {
  if (process.env.VELLORAN_CHROMIUM) return process.env.VELLORAN_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
      .toString().trim();
}

let server, browser;
before(async () => {
  server = await startServer(WEBAPP);
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// A page on fresh storage, ready for keys.
async function openCalculator(viewport = {width: 800, height: 700}, options = {}) {
  const context = await browser.newContext({viewport, ...options});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.address);
  await ready(page);
  return {context, page, errors};
}

// Ready for keys, with the display at the scale its box asks for.
async function ready(page) {
  await page.waitForFunction(() => window.velloranPage && window.velloranPage.ready &&
                                   window.velloranPage.sharp());
}

// Waits until no run goes on and the last change is saved.
async function settle(page) {
  await page.waitForFunction(() => window.velloranPage.idle());
}

// The display line as the live region says it once settled, and as the calculator shows it at
// this moment.
const displayLine = (page) => page.locator('#display-line').textContent();
const shownLine = (page) => page.evaluate(() => window.velloranPage.displayText());

// Batch tokens as a script writes them; a number stands for its digit keys.
function keyTokens(script) {
  return script.split(/\s+/).filter(Boolean)
      .flatMap((token) => (/^[0-9.]+$/.test(token) && token.length > 1 ? [...token] : [token]));
}

async function clickKeys(page, script) {
  for (const token of keyTokens(script)) await page.click(`[data-key="${token}"]`);
}

// The keyboard keys of the desktop's keyboard map, as the browser names them.
const TYPED = {'ENTER': 'Enter', 'CLx': 'Escape', 'BSP': 'Backspace', 'RDN': 'ArrowDown',
               '/': '/', '*': '*', '-': '-', '+': '+', 'PV': 'v', 'PMT': 'p', 'FV': 'Shift+F',
               'CHS': 'c', 'x<>y': 'x', 'STO': 's', 'RCL': 'l', 'R/S': 'r', 'y^x': 'y', '1/x': '\\'};
async function typeKeys(page, script) {
  for (const token of keyTokens(script)) await page.keyboard.press(TYPED[token] || token);
}

function stored(page) {
  return page.evaluate(() => localStorage.getItem('velloran.state'))
      .then((text) => Buffer.from(text, 'base64'));
}

// The desktop program on the same keys: its display text and its state file. A script whose
// job batch mode stopped at --max-run ends with exit code 3, one that ends on an error with 4.
function batch(script, extra = [], exitCode = 0) {
  const state = join(work, `state-${Math.random().toString(36).slice(2)}`);
  const args = ['--batch', '--state', state, ...extra, script];
  const run = spawnSync(VELLORAN, args);
  assert.equal(run.status, exitCode, `velloran ${args.join(' ')}: ${run.stderr}`);
  return {display: run.stdout.toString().trim(), state: readFileSync(state), statePath: state};
}

// The numbers of a state file by name: the stack follows the 80 bytes of settings, the five
// financial registers follow LSTx.
const NUMBER_AT = {T: 80, Z: 88, Y: 96, X: 104, LSTx: 112, n: 120, i: 128, PV: 136, PMT: 144,
                   FV: 152};
function numbers(state) {
  return Object.fromEntries(Object.entries(NUMBER_AT).map(([name, at]) =>
      [name, state.readDoubleLE(at)]));
}

// Records from now on each change of the display line the calculator shows (checked every
// frame) in window.shownTexts, and each change of the live region's text in
// window.spokenTexts, both as [time, text].
function recordDisplay(page) {
  return page.evaluate(() => {
    const region = document.getElementById('display');
    const shown = window.shownTexts = [];
    const spoken = window.spokenTexts = [];
    const note = (list, text) => {
      const last = list[list.length - 1];
      if (!last || last[1] !== text) list.push([performance.now(), text]);
    };
    const frame = () => {
      note(shown, window.velloranPage.displayText());
      if (!window.recordingDone) requestAnimationFrame(frame);
    };
    frame();
    note(spoken, region.textContent);
    new MutationObserver(() => note(spoken, region.textContent))
        .observe(region, {childList: true, characterData: true, subtree: true});
  });
}

// Records each change of the picture on the canvas from the next frame on: the time and a hash
// of its pixels, in window.pictures, until window.picturesDone is set.
function recordPictures(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const pictures = window.pictures = [];
    window.picturesDone = false;
    const frame = (now) => {
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let hash = 0;
      for (let k = 0; k < data.length; k += 4) {
        hash = (Math.imul(hash, 31) + data[k] + 7 * data[k + 1] + 13 * data[k + 2]) | 0;
      }
      if (pictures.length === 0 || pictures[pictures.length - 1][1] !== hash) {
        pictures.push([now, hash]);
      }
      if (!window.picturesDone) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

const MORTGAGE = '360 n 0.5 i 100000 PV 0 FV PMT';

test('the wasm is under 1 MB and the first paint is reported', async () => {
  const size = statSync(join(WEBAPP, builtFile('velloran.wasm'))).size;
  console.log(`velloran.wasm: ${size} bytes`);
  assert.ok(size < 1024 * 1024, `velloran.wasm is ${size} bytes`);
  // The first page of a browser that has just started pays for its start as well: three pages
  // on fresh storage each, reported one by one.
  const paints = [];
  for (let k = 0; k < 3; ++k) {
    const {context, page, errors} = await openCalculator();
    paints.push(await page.evaluate(() => window.velloranPage.firstPaintMs));
    assert.deepEqual(errors, []);
    await context.close();
  }
  console.log(`first paint: ${paints.map((ms) => ms.toFixed(1)).join(', ')} ms after the start ` +
              'of the page load');
});

// Each key is named by all its functions and its keyboard keys, which the keyboard map of the
// calculator gives.
test('each key is a button named by its functions and keyboard keys', async () => {
  const {context, page} = await openCalculator();
  const names = {
    'n; f: AMORT; g: 12×; keyboard n': 'n',
    'PMT; f: RND; g: CF j; keyboard p': 'PMT',
    'FV; f: IRR; g: N j; keyboard Shift+F': 'FV',
    'f; keyboard f': 'f',
    'divide; g: z; keyboard /': '/',
    'x exchange y; f: clear FIN; g: x less or equal y; keyboard x': 'x<>y',
    'ENTER; f: PREFIX; g: equals; keyboard Enter or =': 'ENTER',
    'CLx; f: OFF; keyboard Escape or Delete': 'CLx',
    'y to the x; f: bond PRICE; g: square root of x; keyboard y or ^': 'y^x',
  };
  for (const [name, token] of Object.entries(names)) {
    const button = page.getByRole('button', {name, exact: true});
    assert.equal(await button.getAttribute('data-key'), token, name);
  }
  assert.equal(await page.locator('#keys button').count(), 39);
  // Every key's name starts with its own function and names a keyboard key; the keyboard keys
  // are the desktop's keyboard map (velloran --keys) without the keypad.
  const listing = execFileSync(VELLORAN, ['--keys']).toString().trim().split('\n')
      .map((line) => line.split('\t'));
  const named = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll(
      '#keys button')].map((b) => [b.dataset.key, b.getAttribute('aria-label')])));
  assert.equal(listing.length, 39);
  for (const [token, keyboard] of listing) {
    assert.match(named[token], /; keyboard \S/, token);
    const plain = keyboard.split(',').filter((key) => !key.startsWith('KP_')).length;
    assert.equal(named[token].split('; keyboard ')[1].split(' or ').length, plain, token);
  }
  // The live region carries the annunciators beside the display line.
  await clickKeys(page, 'g 7 f');
  await settle(page);
  assert.equal(await page.locator('#display-annunciators').textContent(), 'f BEGIN');
  assert.equal(await page.locator('#display').getAttribute('aria-live'), 'polite');
  await context.close();

  // A touch screen's taps press the keys too.
  const touch = await browser.newContext({viewport: {width: 400, height: 700}, hasTouch: true});
  const phone = await touch.newPage();
  await phone.goto(server.address);
  await ready(phone);
  for (const token of ['4', 'ENTER', '5', '*']) await phone.tap(`[data-key="${token}"]`);
  await settle(phone);
  assert.equal(await displayLine(phone), '20.00');
  await touch.close();
});

test('the manifest makes the page installable', async () => {
  const {context, page} = await openCalculator();
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const body = await (await fetch(link.href)).json();
    const icons = await Promise.all(body.icons.map(async (icon) =>
        ({sizes: icon.sizes, ok: (await fetch(icon.src)).ok})));
    return {display: body.display, start: body.start_url, icons};
  });
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.start);
  assert.ok(manifest.icons.some((icon) => icon.ok && parseInt(icon.sizes, 10) >= 144));
  assert.ok(manifest.icons.every((icon) => icon.ok));
  await context.close();
});

test('a focused key button, copy and paste, and the guide from F1', async () => {
  const {context, page} = await openCalculator();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  // Space and Enter on a focused key button press that key, not ENTER.
  await page.focus('[data-key="7"]');
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await displayLine(page), '77');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+c');
  await settle(page);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '77');
  await page.evaluate(() => navigator.clipboard.writeText('3.25'));
  await page.keyboard.press('Control+v');
  await settle(page);
  assert.equal(await displayLine(page), '3.25');
  const [guide] = await Promise.all([page.waitForEvent('popup'), page.keyboard.press('F1')]);
  await guide.waitForLoadState();
  assert.match(guide.url(), /\/Velloran\.htm#/);
  await context.close();
});

// Clicked or typed, the keys leave the display text and the state file the desktop leaves.
const SEQUENCES = [
  {script: MORTGAGE, by: 'click', display: '-599.55'},
  {script: MORTGAGE, by: 'keys', display: '-599.55'},
  {script: '2 ENTER 3 y^x 4 /', by: 'keys', display: '2.00'},
  {script: 'f R/S 1 + f R/S 5 ENTER R/S', by: 'click', display: '6.00'},
  {script: '12 STO 3 7 ENTER 2 CHS x<>y g 7', by: 'click'},  // BEGIN, a register, the stack
  {script: '1 EEX 99 ENTER *', by: 'click', display: '9.999999999 99'},  // overflow
  // An error: batch mode fails with exit code 4, the live region reads the meaning with it.
  {script: '0 1/x', by: 'keys', display: 'Error 0', exitCode: 4, meaning: 'improper math'},
  {script: '12 RCL g f 7 ENTER 3 +', by: 'click', display: '10.00'},  // the face turned
];

for (const {script, by, display, exitCode = 0, meaning = ''} of SEQUENCES) {
  test(`${by}: ${script}`, async () => {
    const {context, page, errors} = await openCalculator();
    await (by === 'click' ? clickKeys(page, script) : typeKeys(page, script));
    await settle(page);
    const desktop = batch(script, [], exitCode);
    if (display) assert.equal(desktop.display, display, 'the desktop program');
    assert.equal(await displayLine(page), desktop.display);
    assert.equal(await page.locator('#display-meaning').textContent(), meaning);
    assert.deepEqual(await stored(page), desktop.state);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// Ctrl+Z and Ctrl+Y, and the Undo and Redo buttons: each state reached is the one batch mode
// leaves after the keys up to there.
const UNDO_SEQUENCES = [
  {script: '6 ENTER 7 *', undo: ['7', '6.00'], back: '6 ENTER'},
  {script: MORTGAGE, undo: ['0.00'], back: '360 n 0.5 i 100000 PV 0 FV'},
  {script: '2 ENTER 3 + 4 y^x', undo: ['4', '5.00'], back: '2 ENTER 3 +'},
];
for (const {script, undo, back} of UNDO_SEQUENCES) {
  test(`undo and redo: ${script}`, async () => {
    const {context, page, errors} = await openCalculator();
    await typeKeys(page, script);
    await settle(page);
    const done = await displayLine(page);
    for (const shown of undo) {
      await page.keyboard.press('Control+z');
      await settle(page);
      assert.equal(await displayLine(page), shown);
    }
    assert.equal(await displayLine(page), batch(back).display);
    assert.deepEqual(await stored(page), batch(back).state);
    // Put back by Ctrl+Y, then by the button, Ctrl+Shift+Z.
    for (let k = 0; k < undo.length; ++k) {
      if (k === 0) await page.keyboard.press('Control+y');
      else if (k === 1) await page.click('#redo');
      else await page.keyboard.press('Control+Shift+z');
      await settle(page);
    }
    assert.equal(await displayLine(page), done);
    assert.deepEqual(await stored(page), batch(script).state);
    await page.click('#redo');
    await page.waitForFunction(() =>
        document.getElementById('message').textContent === 'Nothing to redo');
    await page.click('#undo');
    await settle(page);
    assert.equal(await displayLine(page), undo[0]);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// The panels: the tape as a list with its copy, the schedule as a real table under a chart
// with a text alternative, the diagrams as SVG with their title and description.
test('the tape, the schedule and the diagrams below the calculator', async () => {
  const {context, page, errors} = await openCalculator();
  await typeKeys(page, 'f 2 30 g n 6.5 g i 300000 PV 0 FV PMT');
  await settle(page);
  await page.click('#show-tape');
  await page.waitForSelector('#panels ol li');
  const lines = await page.locator('#panels ol li').allTextContents();
  assert.deepEqual(lines.slice(-2), ['0 FV', 'PMT \u2192 -1,896.20']);
  await page.click('#show-schedule');
  await page.waitForSelector('#panels table');
  const first = await page.locator('#panels tbody tr').first().locator('th, td').allTextContents();
  assert.deepEqual(first, ['1-12', '-19401.28', '-3353.12', '296646.88']);
  assert.equal(await page.locator('#panels th[scope="col"]').count(), 4);
  assert.match(await page.locator('#panels svg.balance-chart').getAttribute('aria-label'),
               /balance/);
  await page.click('#show-tvm');
  await page.waitForSelector('#panels svg title', {state: 'attached'});
  assert.equal(await page.locator('#panels svg title').textContent(), 'Time value of money');
  assert.match(await page.locator('#panels svg desc').textContent(),
               /PMT -1,896.20 paid at periods 1 to 360 \(360 times\)/);
  assert.equal(await page.getAttribute('#show-tvm', 'aria-pressed'), 'true');
  await page.click('#show-tvm');
  assert.equal(await page.locator('#panels section').count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

// The schedule's chart as the window draws it: per group the balance, and the interest over
// the principal paid in it; its text alternative says both.
test('the schedule chart shows the balance and interest against principal per group', async () => {
  const {context, page, errors} = await openCalculator();
  await typeKeys(page, 'f 2 2 g n 6.5 g i 300000 PV 0 FV PMT');
  await settle(page);
  await page.click('#show-schedule');
  await page.waitForSelector('#panels svg.balance-chart');
  const bars = await page.locator('#panels svg.balance-chart rect').evaluateAll((rects) =>
    rects.map((r) => [r.getAttribute('class'), +r.getAttribute('x'), +r.getAttribute('y'),
                      +r.getAttribute('height')]));
  // Two years: interest 15,226.63 and principal 145,139.93 leave 154,860.07, then 5,506.37 and
  // 154,860.19 leave -0.12; the tallest stack (160,366.56) is 50 high.
  assert.deepEqual(bars, [
    ['balance', 10, 7, 48], ['principal', 13, 10, 45], ['interest', 13, 5, 5],
    ['balance', 18, 55, 0], ['principal', 21, 7, 48], ['interest', 21, 5, 2],
  ]);
  const fills = await page.locator('#panels svg.balance-chart rect').evaluateAll((rects) =>
    rects.slice(0, 3).map((r) => getComputedStyle(r).fill));
  assert.equal(new Set(fills).size, 3, 'three colours');
  assert.match(await page.locator('#panels svg.balance-chart').getAttribute('aria-label'),
               /interest against the principal/);
  assert.deepEqual(errors, []);
  await context.close();
});

// The tape is kept in the browser beside the state and comes back after a reload; a damaged
// kept tape is set aside (the tape starts empty, the state loads), and a clear is kept too.
test('the tape is kept over a reload, a damaged one set aside', async () => {
  const {context, page, errors} = await openCalculator();
  await typeKeys(page, '6 ENTER 7 *');
  await settle(page);
  await page.reload();
  await ready(page);
  assert.equal(await displayLine(page), '42.00');
  await page.click('#show-tape');
  await page.waitForSelector('#panels ol li');
  assert.deepEqual(await page.locator('#panels ol li').allTextContents(),
                   ['6 ENTER', '7 \u00d7 \u2192 42.00']);
  assert.equal(await page.evaluate(() => localStorage.getItem('velloran.tape')),
               'velloran tape 1\n6 ENTER\n7 \u00d7 \u2192 42.00\n');

  // Put there before the page's script runs: the page leaving saves its own tape over it.
  const state = await stored(page);
  await context.addInitScript(() => {
    if (!sessionStorage.getItem('damaged')) {
      sessionStorage.setItem('damaged', '1');
      localStorage.setItem('velloran.tape', 'not a tape\n1\n');
    }
  });
  await page.reload();
  await ready(page);
  assert.equal(await displayLine(page), '42.00', 'the state loads as it was');
  assert.deepEqual(await stored(page), state);
  await page.click('#show-tape');
  await page.waitForSelector('#panels section p');
  assert.equal(await page.locator('#panels section p').textContent(), 'Nothing keyed yet.');

  await typeKeys(page, '2 +');
  await settle(page);
  await page.click('text=Clear tape');
  await page.waitForFunction(() =>
    localStorage.getItem('velloran.tape') === 'velloran tape 1\n');
  await page.reload();
  await ready(page);
  await page.click('#show-tape');
  await page.waitForSelector('#panels section p');
  assert.equal(await displayLine(page), '44.00');
  assert.deepEqual(errors, []);
  await context.close();
});

// Pictures of the panels as the page shows them, against reference pictures in tests/data
// (VELLORAN_UPDATE_REFERENCES=1 writes this browser's as the new ones).
const PANEL_PICTURES = [
  {panel: 'tape', keys: 'f 2 30 g n 6.5 g i 300000 PV 0 FV PMT'},
  {panel: 'schedule', keys: 'f 2 2 g n 6.5 g i 300000 PV 0 FV PMT'},
  {panel: 'tvm', keys: 'f 2 30 g n 6.5 g i 300000 PV 0 FV PMT'},
  {panel: 'cf', keys: '1000 CHS g PV 300 g PMT 4 g FV 500 CHS g PMT 10 i'},
];
for (const {panel, keys} of PANEL_PICTURES) {
  test(`a picture of the ${panel} panel`, async () => {
    const {context, page, errors} = await openCalculator();
    await typeKeys(page, keys);
    await settle(page);
    await page.click(`#show-${panel}`);
    const section = page.locator('#panels section');
    await section.waitFor();
    await page.evaluate(() => document.activeElement.blur());
    const shot = await section.screenshot();
    const reference = new URL(`../data/web_panel_${panel}.png`, import.meta.url).pathname;
    if (process.env.VELLORAN_UPDATE_REFERENCES === '1') {
      writeFileSync(reference, shot);
    } else {
      const {differ} = await comparePictures(page, shot, readFileSync(reference));
      if (differ !== 0) writeFileSync(join(work, `web_panel_${panel}_actual.png`), shot);
      assert.equal(differ, 0, `the ${panel} panel differs from ${reference}`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// Two PNG pictures decoded by the browser and compared pixel by pixel: the count of pixels that
// differ (or the two sizes when they differ), and how many pixels of the first differ from the
// top left pixel of their block of `block` x `block`, which is 0 for a smaller picture enlarged.
// Of the second picture only the rectangle `crop` counts, turned by 180 degrees with `turn`.
function comparePictures(page, a, b, {block = 1, crop = null, turn = false} = {}) {
  return page.evaluate(async ([a, b, block, crop, turn]) => {
    const pixels = async (base64, box) => {
      const bitmap = await createImageBitmap(
          await (await fetch(`data:image/png;base64,${base64}`)).blob());
      box = box || {x: 0, y: 0, w: bitmap.width, h: bitmap.height};
      const canvas = new OffscreenCanvas(box.w, box.h);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, -box.x, -box.y);
      return {w: box.w, h: box.h, data: context.getImageData(0, 0, box.w, box.h).data};
    };
    const [one, two] = [await pixels(a), await pixels(b, crop)];
    let unblocky = 0;
    for (let y = 0; y < one.h; ++y) {
      for (let x = 0; x < one.w; ++x) {
        const p = (y * one.w + x) * 4, q = ((y - y % block) * one.w + x - x % block) * 4;
        if (one.data[p] !== one.data[q] || one.data[p + 1] !== one.data[q + 1] ||
            one.data[p + 2] !== one.data[q + 2]) ++unblocky;
      }
    }
    if (one.w !== two.w || one.h !== two.h) {
      return {differ: `sizes ${one.w}x${one.h}, ${two.w}x${two.h}`, unblocky};
    }
    let differ = 0;
    const last = one.data.length - 4;
    for (let p = 0; p < one.data.length; p += 4) {
      const q = turn ? last - p : p;
      if (one.data[p] !== two.data[q] || one.data[p + 1] !== two.data[q + 1] ||
          one.data[p + 2] !== two.data[q + 2]) ++differ;
    }
    return {differ, unblocky};
  }, [a.toString('base64'), b.toString('base64'), block, crop, turn]);
}

// Where the page's display lies in the desktop's picture of the face at a scale: the display
// window in its bezel, at the top, or at the bottom of the turned face.
function displayRect(scale, turned) {
  const [x, y] = turned ? [10, 188] : [12, 5];
  return {x: x * scale, y: y * scale, w: 272 * scale, h: 47 * scale};
}

// The display is the calculator's own picture: at a pixel ratio of 1 drawn at scale 1, at 2 or
// 3 drawn afresh at that scale from the pictures and glyphs the page fetches for it, one canvas
// pixel to a device pixel. The canvas holds the desktop's display at that scale pixel for pixel
// (the turned face's turned back, as the page turns the whole calculator), and at 2 or 3 no
// scale-1 picture blown up.
for (const [ratio, script] of [[1, MORTGAGE], [1, '12 RCL g f 2 ENTER'], [1, 'f 3 1 EEX 5 STO 2'],
                               [2, MORTGAGE], [3, '12 RCL g f 2 ENTER'], [2, 'f 3 1 EEX 5 STO 2']]) {
test(`at a pixel ratio of ${ratio} the display is the desktop's at scale ${ratio} after ` +
     `${script}`, async () => {
  const {context, page, errors} = await openCalculator({width: 320, height: 340},
                                                       {deviceScaleFactor: ratio});
  await page.waitForFunction((k) => window.velloranPage.pictureScale === k, ratio);
  await clickKeys(page, script);
  await settle(page);
  const {shot, backing, css} = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return {shot: canvas.toDataURL('image/png').split(',')[1],
            backing: [canvas.width, canvas.height], css: [box.width, box.height]};
  });
  assert.deepEqual(backing, css.map((length) => Math.round(length * ratio)),
                   'a canvas pixel to each device pixel');
  const desktopPng = join(work, `desktop-${ratio}.png`);
  batch(script, ['--screenshot', desktopPng, '--scale', String(ratio)]);
  const picture = Buffer.from(shot, 'base64');
  const turned = script.startsWith('12 RCL g f');
  const {differ, unblocky} = await comparePictures(page, picture, readFileSync(desktopPng),
      {block: ratio, crop: displayRect(ratio, turned), turn: turned});
  if (differ !== 0) writeFileSync(join(work, `browser-${ratio}.png`), picture);
  assert.equal(differ, 0, `pixels that differ (pictures in ${work})`);
  if (ratio > 1) assert.ok(unblocky > 0, 'the picture is the scale-1 picture enlarged');
  assert.deepEqual(errors, []);
  await context.close();
});
}

// A damaged scale file is refused and the display stays at the scale it has.
test('a damaged file of a larger scale is refused', async () => {
  const {context, page} = await openCalculator({width: 320, height: 340});
  const answers = await page.evaluate(async (name) => {
    const bytes = new Uint8Array(await (await fetch(name)).arrayBuffer());
    const take = (file) => {
      const at = Module._malloc(file.length);
      Module.HEAPU8.set(file, at);
      const scale = Module.ccall('web_art', 'number', ['number', 'number'], [at, file.length]);
      Module._free(at);
      return scale;
    };
    const wrongTag = bytes.slice();
    wrongTag[0] = 0x58;
    const hugeSize = bytes.slice();
    hugeSize[7] = 0xFF;
    return [take(bytes.slice(0, bytes.length >> 1)), take(wrongTag), take(hugeSize),
            take(bytes.slice(0, 6))];
  }, builtFile('face-2x.bin'));
  assert.deepEqual(answers, [0, 0, 0, 0]);
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => window.velloranPage.pictureScale), 1);
  await clickKeys(page, '2 ENTER 3 +');
  await settle(page);
  assert.equal(await displayLine(page), '5.00');
  await context.close();
});

// While a program runs the face shows only the blink, "Running" and the blank, a second each,
// however often the page draws, and the live region says "Running" once.
test('a program runs showing only the blink, and a tap stops a long run', async () => {
  const {context, page} = await openCalculator();
  await clickKeys(page, 'f R/S 1 + g RDN 001 f R/S 0');
  await settle(page);
  await recordDisplay(page);
  await page.click('[data-key="R/S"]');
  await page.waitForTimeout(100);
  await recordPictures(page);
  await page.waitForTimeout(2600);
  const {shown, pictures} = await page.evaluate(() => {
    window.picturesDone = true;
    return {shown: window.shownTexts, pictures: window.pictures};
  });
  assert.deepEqual(shown.slice(1).map(([, line]) => line), ['Running'], 'the display text');
  const distinct = new Set(pictures.map(([, hash]) => hash));
  assert.equal(distinct.size, 2, `the face showed ${distinct.size} pictures`);
  assert.ok(pictures.length >= 3 && pictures.length <= 4, `${pictures.length} changes`);
  const phase = pictures[2][0] - pictures[1][0];
  assert.ok(phase > 700 && phase < 1500, `a phase of the blink lasted ${phase.toFixed(0)} ms`);
  assert.equal(await page.evaluate(() => window.velloranPage.idle()), false, 'running');
  await page.click('[data-key="CLx"]');
  await page.waitForFunction(() => window.velloranPage.lastStopMs !== null);
  const stopMs = await page.evaluate(() => window.velloranPage.lastStopMs);
  console.log(`a tap stopped the run ${stopMs.toFixed(1)} ms after the press`);
  await settle(page);
  // The count is in X or, when the tap came between the two lines, in Y (the stack follows
  // the 80 bytes of settings in the state file as T, Z, Y, X).
  const state = await stored(page);
  const counted = Math.max(state.readDoubleLE(96), state.readDoubleLE(104));
  assert.ok(counted > 10, `the loop counted to ${counted}`);
  const spoken = await page.evaluate(() => window.spokenTexts.map(([, text]) => text));
  assert.deepEqual(spoken, ['0\n\n', 'Running\n\n', `${await shownLine(page)}\n\n`],
                   'the live region said');
  // It goes on from where it stood.
  await page.click('[data-key="R/S"]');
  await page.waitForTimeout(200);
  await page.click('[data-key="CLx"]');
  await settle(page);
  assert.equal(await page.evaluate(() => window.velloranPage.idle()), true);
  await context.close();
});

// Long financial jobs started by a key. The job computes on a worker while the display blinks
// "Running", a second shown and a second blank, and the page goes on drawing frames; a tap on
// x<>y stops the job and then exchanges X and Y. The desktop's batch mode stops the same job
// after a second (--max-run 1) and takes the same key: the state files agree but for the
// numbers that depend on how far the job came (`counted`), and those agree with each other.
// Each number is held to ten digits, whose last bit may differ from the exact sum.
const near = (actual, expected, what) => assert.ok(
    Math.abs(actual - expected) <= 1e-12 * Math.abs(expected), `${what}: ${actual}, ${expected}`);
const JOBS = [
  {name: 'AMORT', script: '0.5 i 100000 PV 500 CHS PMT 1 EEX 9 f n', counted: ['n', 'Y'],
   // Interest only: each payment is 500 of interest and no principal, so the balance stays.
   consistent: ({n, X, Y, Z, PV}) => {
     assert.ok(n >= 1000 && n < 1e9, `stopped after ${n} payments`);
     near(Y, -500 * n, 'the interest of the payments made');
     assert.equal(X, 0, 'no principal');
     assert.equal(PV, 100000, 'the balance');
     assert.equal(Z, 1e9, 'the payments keyed');
   }},
  {name: 'AMORT', script: '0 i 1 EEX 9 PV 1 CHS PMT 1 EEX 9 f n', counted: ['n', 'X', 'PV'],
   // No interest: each payment repays 1.
   consistent: ({n, X, Y, PV}) => {
     assert.ok(n >= 1000 && n < 1e9, `stopped after ${n} payments`);
     near(X, -n, 'the principal of the payments made');
     assert.equal(Y, 0, 'no interest');
     near(PV, 1e9 - n, 'the balance');
   }},
  // Straight line in year 10^9 of as long a life: a stopped job leaves the machine as it was
  // before the key, so x<>y then acts on the year keyed.
  {name: 'SL', script: '50000 PV 8000 FV 1 EEX 9 n 1 EEX 9 f %T', counted: [],
   before: '50000 PV 8000 FV 1 EEX 9 n 1 EEX 9'},
];

for (const {name, script, counted, consistent, before} of JOBS) {
test(`a tap stops a long ${name}: ${script}`, async () => {
  const {context, page, errors} = await openCalculator();
  await recordDisplay(page);
  // The gaps between the page's frames while the job goes on.
  await page.evaluate(() => {
    const gaps = window.frameGaps = [];
    let last = performance.now();
    const frame = (now) => {
      gaps.push(now - last);
      last = now;
      if (!window.framesDone) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  await clickKeys(page, script);
  // Both phases of the blink on the face: the picture changes every second; the live region
  // says "Running" through both.
  await page.waitForTimeout(100);
  await recordPictures(page);
  await page.waitForFunction(() => window.pictures.length >= 3, null, {timeout: 5000});
  const {shown, gaps, running, pictures} = await page.evaluate(() => {
    window.framesDone = true;
    window.picturesDone = true;
    return {shown: window.shownTexts, gaps: window.frameGaps, pictures: window.pictures,
            running: !window.velloranPage.idle() && Module.ccall('web_running', 'number', [], [])};
  });
  assert.ok(running, 'the job goes on');
  const on = shown.find(([, line]) => line === 'Running');
  assert.deepEqual(shown.filter(([at]) => at > on[0]), [], 'the display text says it once');
  const spoken = (await page.evaluate(() => window.spokenTexts)).map(([, text]) => text);
  assert.equal(spoken[spoken.length - 1], 'Running\n\n', 'the live region says "Running"');
  assert.equal(spoken.filter((text) => text.startsWith('Running')).length, 1, 'once');
  assert.equal(pictures[0][1], pictures[2][1], 'the blink shows two pictures');
  const blink = pictures[2][0] - pictures[1][0];
  assert.ok(blink > 700 && blink < 1500, `a phase of the blink lasted ${blink.toFixed(0)} ms`);
  const longest = Math.max(...gaps);
  assert.ok(longest < 250, `a frame came ${longest.toFixed(0)} ms after the one before`);

  // The press stops the job, which often ends before the lift: the page times it from the press.
  await page.click('[data-key="x<>y"]');
  await page.waitForFunction(() => window.velloranPage.lastStopMs !== null);
  const stopMs = await page.evaluate(() => window.velloranPage.lastStopMs);
  console.log(`a tap stopped the ${name} ${stopMs.toFixed(1)} ms after the press`);
  assert.ok(stopMs < 1000, `stopped ${stopMs} ms after the press`);
  await settle(page);

  const state = await stored(page);
  const desktop = batch(`${script} x<>y`, ['--max-run', '1'], 3);
  const mine = numbers(state);
  if (consistent) {
    consistent(mine);
    consistent(numbers(desktop.state));
  }
  const expected = Buffer.from(desktop.state);
  for (const number of counted) expected.writeDoubleLE(mine[number], NUMBER_AT[number]);
  assert.deepEqual(state, expected, 'the state file as the desktop leaves it');
  if (before) assert.deepEqual(state, batch(`${before} x<>y`).state, 'the state before the key');
  const line = await displayLine(page);
  if (counted.includes('X')) near(Number(line.replace(/,/g, '')), mine.X, 'X shown');
  else assert.equal(line, desktop.display);
  const after = (await page.evaluate(() => window.spokenTexts)).map(([, text]) => text);
  assert.deepEqual(after.slice(spoken.length - 1), ['Running\n\n', `${line}\n\n`],
                   'then the result');
  assert.deepEqual(errors, []);
  await context.close();
});
}

// A PSE line (g R/S) shows X for a second, without the blink, and the run goes on; a tap in
// that second stops the program there, and R/S goes on with the line after the pause.
test('a PSE line shows X for a second and the program goes on', async () => {
  const {context, page, errors} = await openCalculator();
  await clickKeys(page, 'f R/S 7 g R/S');
  await settle(page);
  assert.equal(await displayLine(page), batch('f R/S 7 g R/S').display, 'the line recorded');
  await clickKeys(page, '+ f R/S 5');
  await recordDisplay(page);
  await clickKeys(page, 'R/S');
  await page.waitForFunction(() => window.velloranPage.displayText() === '7.00');
  assert.equal(await page.evaluate(() => window.velloranPage.idle()), false, 'paused');
  await settle(page);
  const once = batch('f R/S 7 g R/S + f R/S 5 R/S');
  assert.equal(once.display, '12.00', 'the desktop program');
  assert.equal(await displayLine(page), once.display);
  const shown = await page.evaluate(() => window.shownTexts);
  const paused = shown.findIndex(([, line]) => line === '7.00');
  const pauseMs = shown[paused + 1][0] - shown[paused][0];
  console.log(`PSE showed 7.00 for ${pauseMs.toFixed(0)} ms`);
  assert.ok(pauseMs > 900 && pauseMs < 1500, `7.00 shown for ${pauseMs.toFixed(0)} ms`);
  assert.deepEqual(await stored(page), once.state);

  // Again, with a tap in the pause: the program stands at the pause, past its second too.
  await clickKeys(page, 'R/S');
  await page.waitForFunction(() => window.velloranPage.displayText() === '7.00');
  await page.click('[data-key="CLx"]');
  await settle(page);
  await page.waitForTimeout(1200);
  assert.equal(await displayLine(page), '7.00', 'the tap only stopped the program');
  assert.equal(await page.evaluate(() => window.velloranPage.idle()), true, 'stopped');
  await clickKeys(page, 'R/S');
  await settle(page);
  const twice = batch('f R/S 7 g R/S + f R/S 5 R/S R/S');
  assert.equal(twice.display, '19.00', 'the desktop program');
  assert.equal(await displayLine(page), twice.display);
  assert.deepEqual(await stored(page), twice.state);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the state is kept over a reload, exported and imported', async () => {
  const {context, page} = await openCalculator();
  await clickKeys(page, MORTGAGE);
  await settle(page);
  await page.reload();
  await ready(page);
  assert.equal(await displayLine(page), '-599.55');

  // Exported: the desktop's state file of the same keys.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
  const exported = readFileSync(await download.path());
  assert.deepEqual(exported, batch(MORTGAGE).state);

  // Imported: a state the desktop wrote.
  const other = batch('42 STO 1 7 n');
  await page.setInputFiles('#import', other.statePath);
  await page.waitForFunction(() => /imported/.test(document.getElementById('message').textContent));
  await settle(page);
  assert.equal(await displayLine(page), '7.00');
  assert.deepEqual(await stored(page), other.state);

  // A damaged file, cut short after valid financial registers, is refused and changes nothing.
  const before = await stored(page);
  const damaged = join(work, 'damaged');
  writeFileSync(damaged, batch(MORTGAGE).state.subarray(0, 600));
  await page.setInputFiles('#import', damaged);
  await page.waitForFunction(() => /nothing was changed/.test(
      document.getElementById('message').textContent));
  await settle(page);
  assert.equal(await displayLine(page), '7.00');
  await page.click('[data-key="RCL"]');
  await page.click('[data-key="n"]');
  await settle(page);
  assert.equal(await displayLine(page), '7.00', 'n as it was');
  const after = await stored(page);
  assert.deepEqual(after.subarray(120, 160), before.subarray(120, 160), 'the five registers');
  await context.close();
});

// A state file imported while a program runs is not read: the page says why, and the run and
// the state go on as they were.
test('an import while a program runs is refused and says why', async () => {
  const {context, page} = await openCalculator();
  await clickKeys(page, 'f R/S 1 + g RDN 001 f R/S 0 R/S');
  await page.waitForFunction(() => !window.velloranPage.idle());
  await page.setInputFiles('#import', batch('42 STO 1 7 n').statePath);
  await page.waitForFunction(() => /while the calculator runs; nothing was changed/.test(
      document.getElementById('message').textContent));
  assert.equal(await page.evaluate(() => Module.ccall('web_running', 'number', [], [])), 1);
  await page.click('[data-key="CLx"]');
  await settle(page);
  await clickKeys(page, 'RCL n');
  await settle(page);
  assert.equal(await displayLine(page), '0.00', 'n as it was');
  await context.close();
});

// Off is said and shown; any key turns the calculator on again, typed or clicked, as does a tap
// on the display.
test('OFF saves and says the calculator is off; any key turns it on again', async () => {
  const {context, page} = await openCalculator();
  await clickKeys(page, '5 f CLx');
  const turnOns = [() => page.keyboard.press('7'), () => page.click('[data-key="PV"]'),
                   () => page.click('#off')];
  for (const turnOn of turnOns) {
    await page.waitForSelector('#off', {state: 'visible'});
    await page.waitForFunction(() => document.getElementById('display').textContent === 'Off\n\n');
    assert.equal((await stored(page)).readDoubleLE(104), 5, 'X saved');
    await Promise.all([page.waitForEvent('load'), turnOn()]);
    await ready(page);
    await settle(page);
    assert.equal(await displayLine(page), '5.00');
    await clickKeys(page, 'f CLx');
  }
  await context.close();
});

// A page whose browser keeps the given text as the state, put there before the first load.
async function openWithKept(keptText) {
  const context = await browser.newContext();
  await context.addInitScript((text) => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('velloran.state', text);
    }
  }, keptText);
  const page = await context.newPage();
  await page.goto(server.address);
  await ready(page);
  return {context, page};
}

// The damaged copy as Export damaged state saves it.
async function exportedBad(page) {
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click('#export-bad')]);
  assert.equal(download.suggestedFilename(), 'velloran150.bad');
  return readFileSync(await download.path());
}

// A kept state that does not load gives a fresh calculator, and is not lost: it stays in the
// browser as a damaged copy that can be exported, also after the next visit.
test('a kept state that does not load gives a fresh calculator and a damaged copy', async () => {
  const cases = [
    {name: 'damaged bytes', kept: Buffer.from('not a state').toString('base64'),
     bad: Buffer.from('not a state')},
    {name: 'no base64 at all', kept: '*** not base64 ***', bad: Buffer.from('*** not base64 ***')},
  ];
  for (const c of cases) {
    const {context, page} = await openWithKept(c.kept);
    assert.equal(await displayLine(page), '0.00', c.name);
    assert.match(await page.locator('#message').textContent(),
                 /could not be read; the calculator starts afresh\. It is kept/, c.name);
    assert.deepEqual(await exportedBad(page), c.bad, c.name);
    await clickKeys(page, '9');
    await settle(page);
    assert.deepEqual(await stored(page), batch('9').state, c.name);
    await page.reload();
    await ready(page);
    assert.equal(await page.locator('#message').textContent(), '', c.name);
    assert.deepEqual(await exportedBad(page), c.bad, `${c.name}, after a reload`);
    await context.close();
  }
});

// A kept state that holds more than its program loads, and the page says so truthfully; the
// whole of it is kept as the damaged copy.
test('an oversized kept state loads and is kept whole as a damaged copy', async () => {
  const desktop = batch('42 STO 1 7 ENTER');
  const oversized = Buffer.concat([desktop.state, Buffer.from([1, 2, 3, 4])]);
  const {context, page} = await openWithKept(oversized.toString('base64'));
  assert.equal(await displayLine(page), desktop.display);
  const said = await page.locator('#message').textContent();
  assert.match(said, /held more than its program; its state was loaded/);
  assert.doesNotMatch(said, /could not be read/);
  assert.deepEqual(await exportedBad(page), oversized);
  await context.close();
});

// Without a damaged copy there is nothing of the kind to export.
test('a calculator with nothing damaged offers no damaged copy', async () => {
  const {context, page} = await openCalculator();
  assert.equal(await page.locator('#export-bad').isVisible(), false);
  await context.close();
});

test('after a first visit the calculator opens without the server', async () => {
  const {context, page} = await openCalculator();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await clickKeys(page, '12 ENTER 3 +');
  await settle(page);
  await server.stop();
  try {
    await page.reload();
    await ready(page);
    assert.equal(await displayLine(page), '15.00');
    await clickKeys(page, '2 *');
    await settle(page);
    assert.equal(await displayLine(page), '30.00');
  } finally {
    server = await startServer(WEBAPP).catch(() => null);
  }
  await context.close();
});

// From a server that sends no cross-origin isolation headers the first load has no shared
// memory: the page shows nothing, registers its service worker and, once the worker is ready,
// reloads itself, so that the first thing seen is the working calculator. From then on the
// worker serves the page's files with the headers, and the calculator works, over a reload and
// in a new tab as well (which takes the calculator over from the first). Without a service
// worker the page says why it cannot start.
test('from a server without the isolation headers the service worker isolates the page',
     async () => {
  const plain = await startServer(WEBAPP, {isolation: false});
  const contexts = [];
  const errors = [];
  // Each page of such a context notes in its tab's session what every load found once the
  // page script had run, and counts its loads.
  const plainContext = async (options = {}) => {
    const context = await browser.newContext(options);
    contexts.push(context);
    await context.addInitScript(() => document.addEventListener('DOMContentLoaded', () => {
      const loads = JSON.parse(sessionStorage.getItem('test.loads') || '[]');
      loads.push({isolated: self.crossOriginIsolated,
                  controlled: Boolean(navigator.serviceWorker?.controller),
                  hidden: document.documentElement.classList.contains('isolating'),
                  message: document.getElementById('message').textContent});
      sessionStorage.setItem('test.loads', JSON.stringify(loads));
    }));
    return context;
  };
  const openPlain = async (context) => {
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    page.loads = 0;
    page.on('load', () => ++page.loads);
    await page.goto(plain.address);
    return page;
  };
  const loadsOf = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem('test.loads')));
  const NOT_STARTED = {isolated: false, controlled: false, hidden: true, message: ''};
  const STARTED = {isolated: true, controlled: true, hidden: false, message: ''};
  try {
    const context = await plainContext();
    const page = await openPlain(context);
    for (const until = Date.now() + 10000; page.loads < 2 && Date.now() < until;) {
      await new Promise((done) => setTimeout(done, 20));
    }
    await ready(page);
    assert.deepEqual(await loadsOf(page), [NOT_STARTED, STARTED], 'the page reloaded itself');
    await clickKeys(page, MORTGAGE);
    await settle(page);
    assert.equal(await displayLine(page), '-599.55');
    assert.deepEqual(await stored(page), batch(MORTGAGE).state);

    await page.reload();
    await ready(page);
    assert.deepEqual(await loadsOf(page), [NOT_STARTED, STARTED, STARTED]);
    assert.equal(await displayLine(page), '-599.55');

    // A reload that skips the cache also skips the worker: the page reloads itself once more.
    const cdp = await context.newCDPSession(page);
    const loadsBefore = page.loads;
    await cdp.send('Page.reload', {ignoreCache: true});
    for (const until = Date.now() + 10000; page.loads < loadsBefore + 2 && Date.now() < until;) {
      await new Promise((done) => setTimeout(done, 20));
    }
    await ready(page);
    assert.deepEqual((await loadsOf(page)).slice(-2), [NOT_STARTED, STARTED],
                     'a reload past the worker reloads itself again');
    assert.equal(await displayLine(page), '-599.55');

    const tab = await openPlain(context);
    await tab.click('#take-over');
    await ready(tab);
    assert.deepEqual(await loadsOf(tab), [STARTED], 'a new tab is served by the worker at once');
    assert.equal(await displayLine(tab), '-599.55');

    const blocked = await openPlain(await plainContext({serviceWorkers: 'block'}));
    await blocked.waitForFunction(() => document.getElementById('message').textContent);
    assert.deepEqual(await loadsOf(blocked), [NOT_STARTED]);
    assert.equal(await blocked.locator('#message').textContent(),
                 'Starting the calculator needs its service worker or a server that sends the ' +
                 'cross-origin isolation headers.');
    assert.ok(await blocked.locator('#message').isVisible(), 'the message is shown');
    assert.equal(blocked.loads, 1, 'no reload without a service worker');
    assert.equal(await blocked.evaluate(() => window.velloranPage.ready), false);
    assert.equal(await blocked.locator('#keys button').count(), 0, 'no keys that do nothing');
    assert.equal(page.loads + tab.loads, 6, 'no further reloads');
    assert.deepEqual(errors, []);
  } finally {
    for (const context of contexts) await context.close();
    await plain.stop();
  }
});

// ---------------------------------------------------------------- the page made for the phone

const LAYOUTS = [
  {name: 'portrait', viewport: {width: 390, height: 844}, rows: 8, columns: 5},
  {name: 'landscape', viewport: {width: 1440, height: 900}, rows: 4, columns: 10},
];

// Where each key button stands and how large it is, in the page's order.
function keyBoxes(page) {
  return page.evaluate(() => [...document.querySelectorAll('#keys button')].map((button) => {
    const box = button.getBoundingClientRect();
    return {key: button.dataset.key, x: box.x, y: box.y, w: box.width, h: box.height};
  }));
}

// The rows of keys as shown: boxes grouped by their top edge, left to right.
function rowsOf(boxes) {
  const rows = [];
  for (const box of [...boxes].sort((a, b) => a.y - b.y || a.x - b.x)) {
    const row = rows.find((r) => Math.abs(r[0].y - box.y) < 2);
    if (row) row.push(box); else rows.push([box]);
  }
  return rows.map((row) => row.sort((a, b) => a.x - b.x));
}

// Upright on a phone and across a desktop screen, at pixel ratios 1 and 3: the keys fill the
// width in eight rows of five or four rows of ten, each at least 44 x 44 pixels, nothing
// sideways or beyond the screen, no picture enlarged pixel by pixel (the labels are text, the
// display one canvas pixel per device pixel), pinch zoom allowed. The pictures are kept in the
// test's folder to be looked at.
for (const {name, viewport, rows, columns} of LAYOUTS) {
for (const ratio of [1, 3]) {
test(`${name} ${viewport.width} x ${viewport.height} at a pixel ratio of ${ratio}`, async () => {
  const {context, page, errors} = await openCalculator(viewport, {deviceScaleFactor: ratio});
  await clickKeys(page, MORTGAGE);
  await settle(page);
  const picture = join(work, `${name}-${viewport.width}x${viewport.height}@${ratio}.png`);
  const shot = await page.screenshot({path: picture});
  console.log(`picture: ${picture}`);
  const boxes = await keyBoxes(page);
  const shown = rowsOf(boxes);
  assert.equal(shown.length, rows, 'rows of keys');
  assert.deepEqual(shown.map((row) => row.length),
                   Array.from({length: rows}, (_, k) => (k === rows - 1 ? columns - 1 : columns)),
                   'keys in each row (ENTER stands in the last two)');
  if (name === 'portrait') {
    assert.deepEqual(shown.slice(4).map((row) => row.map((box) => box.key).join(' ')),
                     ['CHS 7 8 9 /', 'EEX 4 5 6 *', 'ENTER 1 2 3 -', '0 . S+ +'],
                     'the digits with the operations');
  }
  const body = await page.locator('#calculator').boundingBox();
  for (const box of boxes) {
    assert.ok(box.w >= 44 && box.h >= 44, `${box.key} is ${box.w} x ${box.h}`);
    assert.ok(box.x >= body.x && box.x + box.w <= body.x + body.width,
              `${box.key} on the calculator`);
    assert.ok(box.x >= 0 && box.x + box.w <= viewport.width, `${box.key} within the width`);
    assert.ok(box.y >= 0 && box.y + box.h <= viewport.height, `${box.key} within the height`);
  }
  const widest = Math.max(...boxes.map((box) => box.x + box.w)) -
                 Math.min(...boxes.map((box) => box.x));
  if (name === 'portrait') assert.ok(widest > viewport.width * 0.9, `keys ${widest} wide`);
  const facts = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return {
      pixelated: [...document.querySelectorAll('*')].some(
          (element) => /pixelated|crisp-edges/.test(getComputedStyle(element).imageRendering)),
      viewport: document.querySelector('meta[name=viewport]').content,
      backing: [canvas.width, canvas.height], css: [box.width, box.height],
      scale: window.velloranPage.pictureScale,
      label: (() => {
        const b = document.querySelector('[data-key="PMT"] .top').getBoundingClientRect();
        return {x: b.x, y: b.y, width: b.width, height: b.height};
      })(),
    };
  });
  assert.equal(facts.pixelated, false, 'no pixelated rendering');
  assert.doesNotMatch(facts.viewport, /user-scalable\s*=\s*no|maximum-scale\s*=\s*1(\D|$)/);
  assert.deepEqual(facts.backing, facts.css.map((length) => Math.round(length * ratio)),
                   'the display: a canvas pixel to each device pixel');
  // A label drawn as text at a pixel ratio of 3 has edges inside every 3 x 3 block of device
  // pixels: a bitmap drawn at 1 and enlarged has none.
  if (ratio === 3) {
    const label = await page.screenshot({clip: facts.label, scale: 'device'});
    const {unblocky} = await comparePictures(page, label, label, {block: 3});
    assert.ok(unblocky > 50, `the PMT label is an enlarged bitmap (${unblocky})`);
  }
  assert.ok(shot.length > 0);
  assert.deepEqual(errors, []);
  await context.close();
});
}
}

// Every key of the face clicked once in either layout leaves the display and the state file
// that batch mode leaves.
const EVERY_KEY = 'f 4 7 ENTER 8 + 9 - 6 * 3 / 2 y^x 4 1/x 5 % 1 %T 0 . 5 D% S+ CHS EEX 2 ' +
                  'x<>y RDN STO 1 RCL 1 BSP CLx 12 n 1 i 100 PV 0 FV g 7 PMT f R/S 1 + f R/S ' +
                  'R/S SST ENTER';
for (const {name, viewport} of LAYOUTS) {
test(`every key clicked in the ${name} layout`, async () => {
  const tokens = new Set(keyTokens(EVERY_KEY));
  const {context, page, errors} = await openCalculator(viewport);
  const all = await page.evaluate(() => [...document.querySelectorAll('#keys button')]
      .map((button) => button.dataset.key));
  assert.deepEqual(all.filter((key) => !tokens.has(key)), [], 'keys the script leaves out');
  await clickKeys(page, EVERY_KEY);
  await settle(page);
  const desktop = batch(EVERY_KEY);
  assert.equal(desktop.display, '1.0000', 'the desktop program');
  assert.equal(await displayLine(page), desktop.display);
  assert.deepEqual(await stored(page), desktop.state);
  assert.deepEqual(errors, []);
  await context.close();
});
}

// The bytes the server sent, counted on its connections (headers and bodies as they went out).
function countingServer(options = {}) {
  return startServer(WEBAPP, {...options, countBytes: true});
}

// The first visit on a phone, over a link throttled to 200 kB/s with 150 ms for each request:
// at most 400 kB, and the keys work within 2.5 s. A repeat visit is served by the service
// worker and fetches no file.
test('a light first visit and a repeat visit that fetches nothing', async () => {
  const counted = await countingServer();
  const context = await browser.newContext({viewport: {width: 390, height: 844},
                                            deviceScaleFactor: 3, hasTouch: true});
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 200 * 1000, uploadThroughput: 200 * 1000,
    });
    const started = Date.now();
    await page.goto(counted.address);
    await page.waitForFunction(() => window.velloranPage && window.velloranPage.ready);
    await page.tap('[data-key="7"]');
    await page.waitForFunction(() => window.velloranPage.displayText() === '7');
    const workingMs = Date.now() - started;
    // The display's scale and what the service worker keeps arrive after the keys work.
    await page.waitForFunction(() => window.velloranPage.pictureScale === 4);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(1000);
    const first = counted.bytesSent();
    console.log(`first visit: ${first} bytes in ${counted.requests().length} requests, keys ` +
                `working after ${workingMs} ms (${counted.requests().join(', ')})`);
    assert.ok(first <= 400 * 1000, `first visit: ${first} bytes`);
    assert.ok(workingMs < 2500, `the keys worked after ${workingMs} ms`);
    assert.ok(counted.requests().every((request) => !/face-[23]x|Velloran\.htm/.test(request)),
              'only what the screen needs');

    await page.close();  // one tab holds the calculator
    const before = counted.requests().length;
    const bytesBefore = counted.bytesSent();
    const again = await context.newPage();
    await again.goto(counted.address);
    await ready(again);
    await again.waitForFunction(() => window.velloranPage.pictureScale === 4);
    await again.waitForTimeout(1000);
    const fetched = counted.requests().slice(before);
    console.log(`repeat visit: ${counted.bytesSent() - bytesBefore} bytes, requests: ` +
                `${fetched.join(', ') || 'none'}`);
    assert.deepEqual(fetched.filter((request) => !/ 304$/.test(request)), [],
                     'files fetched on the repeat visit');
  } finally {
    await context.close();
    await counted.stop();
  }
});

// The README's server listens on a fixed port unless told otherwise, so the state the browser
// keeps for that address is there again after a restart. A port that is no number or is taken
// is refused with a message.
test('the server takes --port, and the state survives its restart', async () => {
  const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
  const {DEFAULT_PORT} = await import('./server.mjs');
  assert.equal(DEFAULT_PORT, 8150);
  assert.match(readme, /node tests\/web\/server\.mjs build\/webapp/);
  assert.match(readme, /http:\/\/127\.0\.0\.1:8150\//, 'the README names the address');
  const serverScript = new URL('./server.mjs', import.meta.url).pathname;
  const bad = spawnSync(process.execPath, [serverScript, '--port', 'x', WEBAPP]);
  assert.equal(bad.status, 2);
  assert.match(bad.stderr.toString(), /--port takes a port number/);

  // A free port, then the server started by hand on it, twice.
  const probe = await startServer(WEBAPP);
  const port = Number(new URL(probe.address).port);
  await probe.stop();
  const startByHand = () => new Promise((done, fail) => {
    const child = spawn(process.execPath, [serverScript, '--port', String(port), WEBAPP]);
    child.stdout.once('data', (data) => done({child, line: data.toString()}));
    child.once('exit', (code) => fail(new Error(`the server ended with ${code}`)));
  });
  const stopByHand = (child) => new Promise((done) => {
    child.removeAllListeners('exit');
    child.once('exit', done);
    child.kill();
  });
  let {child, line} = await startByHand();
  const context = await browser.newContext({serviceWorkers: 'block'});  // the server's files
  try {
    assert.match(line, new RegExp(`at http://127\\.0\\.0\\.1:${port}/`));
    const taken = spawnSync(process.execPath, [serverScript, '--port', String(port), WEBAPP]);
    assert.equal(taken.status, 1, 'a second server on the port');
    assert.match(taken.stderr.toString(), new RegExp(`cannot serve on port ${port}`));
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${port}/`);
    await ready(page);
    await clickKeys(page, '42 STO 3');
    await settle(page);
    await stopByHand(child);
    ({child} = await startByHand());
    await page.reload();
    await ready(page);
    await clickKeys(page, 'RCL 3');
    await settle(page);
    assert.equal(await displayLine(page), '42.00');
  } finally {
    await context.close();
    await stopByHand(child);
  }
});

// Two tabs never both hold the calculator: the second says it is open elsewhere and offers to
// take it over; the first then saves, gives it up and shows the offer itself, and keys there
// change nothing. The first may take it back.
test('a second tab offers to take the calculator over', async () => {
  const context = await browser.newContext({viewport: {width: 800, height: 700}});
  try {
    const first = await context.newPage();
    await first.goto(server.address);
    await ready(first);
    await clickKeys(first, '12 ENTER');
    await settle(first);
    const second = await context.newPage();
    await second.goto(server.address);
    await second.waitForSelector('#elsewhere', {state: 'visible'});
    assert.equal(await second.locator('#calculator').isVisible(), false);
    assert.equal(await second.evaluate(() => window.velloranPage.ready), false);
    await clickKeys(first, '3 +');
    await settle(first);

    await second.click('#take-over');
    await ready(second);
    await settle(second);
    assert.equal(await displayLine(second), '15.00', 'the state the first tab left');
    await first.waitForSelector('#elsewhere', {state: 'visible'});
    await first.keyboard.press('9');
    await clickKeys(second, '2 *');
    await settle(second);
    await first.waitForTimeout(300);
    assert.deepEqual(await stored(second), batch('12 ENTER 3 + 2 *').state, 'nothing overwritten');

    await first.click('#take-over');
    await first.waitForEvent('load');
    await ready(first);
    await settle(first);
    assert.equal(await displayLine(first), '30.00');
    await second.waitForSelector('#elsewhere', {state: 'visible'});
  } finally {
    await context.close();
  }
});

// STO g ← puts X on the browser's clipboard and RCL g ← takes the browser's clipboard, as
// Ctrl+C and Ctrl+V do; where the browser refuses, the page says so and nothing changes.
test('STO g ← and RCL g ← use the browser clipboard', async () => {
  const {context, page, errors} = await openCalculator();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.evaluate(() => navigator.clipboard.writeText('-2.5e3'));
  await clickKeys(page, 'RCL g BSP');
  await settle(page);
  const pasted = batch('RCL g BSP', ['--clipboard', '-2.5e3']);
  assert.equal(pasted.display, '-2.5 03', 'the desktop program');
  assert.equal(await displayLine(page), pasted.display);
  assert.deepEqual(await stored(page), pasted.state);
  await clickKeys(page, 'ENTER 1234.5 STO g BSP');
  await settle(page);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '1234.5');
  // Typed: Backspace is ←.
  await page.evaluate(() => navigator.clipboard.writeText('7'));
  await typeKeys(page, 'ENTER RCL g BSP');
  await settle(page);
  assert.equal(await displayLine(page), '7');

  await context.clearPermissions();
  await page.evaluate(() => navigator.clipboard.writeText('99').catch(() => {}));
  await clickKeys(page, 'ENTER RCL g BSP');
  await page.waitForFunction(() => /did not let the calculator read the clipboard/.test(
      document.getElementById('message').textContent));
  await settle(page);
  assert.equal(await displayLine(page), '7.00', 'nothing pasted');
  assert.deepEqual(errors, []);
  await context.close();
});

// With the keyboard alone: Tab walks the keys row by row as they are shown, Enter or Space on a
// key presses it, the keyboard map types, and Alt shows each key's keyboard key on it.
for (const {name, viewport} of LAYOUTS) {
test(`keyboard alone in the ${name} layout`, async () => {
  const {context, page, errors} = await openCalculator(viewport);
  const boxes = await keyBoxes(page);
  const expected = rowsOf(boxes).flat().map((box) => box.key);
  // ENTER stands in two rows: it comes where its upper half stands.
  const order = [];
  await page.evaluate(() => document.activeElement.blur());
  for (let k = 0; k < 40 && order.length < 39; ++k) {
    await page.keyboard.press('Tab');
    const key = await page.evaluate(() => document.activeElement.dataset.key);
    if (key) order.push(key);
  }
  assert.deepEqual(order, expected, 'Tab order');
  await page.focus('[data-key="9"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press(' ');
  await page.evaluate(() => document.activeElement.blur());
  await typeKeys(page, 'ENTER 3 *');
  await settle(page);
  assert.equal(await displayLine(page), '297.00');
  await page.keyboard.down('Alt');
  const caption = page.locator('[data-key="PV"] .keyboard-key');
  assert.equal(await caption.isVisible(), true, 'Alt shows the keyboard keys');
  assert.equal(await caption.textContent(), 'v');
  await page.keyboard.up('Alt');
  assert.equal(await caption.isVisible(), false);
  assert.deepEqual(errors, []);
  await context.close();
});
}

// Nothing that axe-core finds wrong on the page as it stands, by axe-core's own choice of rules
// as Lighthouse's accessibility audit runs it: WCAG 2 A and AA and the best practices.
async function axeCheck(page, what) {
  const axe = new URL('./node_modules/axe-core/axe.min.js', import.meta.url).pathname;
  await page.addScriptTag({path: axe});
  const result = await page.evaluate(() => window.axe.run(document));
  const violations = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) =>
      n.target.join(' ')).slice(0, 3).join(', ')}`);
  assert.deepEqual(violations, [], what);
}

// axe-core finds nothing in either layout, in the calculator's usual states and with the
// offer of a second tab; the page has its main landmark and its heading.
test('axe-core finds no accessibility violations', async () => {
  for (const {name, viewport} of LAYOUTS) {
    const {context, page} = await openCalculator(viewport);
    assert.equal(await page.locator('main').count(), 1);
    assert.equal(await page.getByRole('heading', {level: 1}).count(), 1);
    await axeCheck(page, `${name}, fresh`);
    await clickKeys(page, `${MORTGAGE} f`);
    await settle(page);
    await axeCheck(page, `${name}, after a result with f pending`);
    for (const panel of ['tape', 'schedule', 'tvm', 'cf']) {
      await page.click(`#show-${panel}`);
      await page.waitForSelector('#panels section');
      await axeCheck(page, `${name}, with the ${panel} panel`);
    }
    await page.click('#show-cf');
    const other = await context.newPage();
    await other.goto(server.address);
    await other.waitForSelector('#elsewhere', {state: 'visible'});
    await axeCheck(other, `${name}, open in another tab`);
    await context.close();
  }
});

// Lighthouse's accessibility audit, as a phone and as a desktop see the page: 100.
test('Lighthouse scores the accessibility 100', async () => {
  const cli = new URL('./node_modules/lighthouse/cli/index.js', import.meta.url).pathname;
  for (const preset of ['mobile', 'desktop']) {
    const report = join(work, `lighthouse-${preset}.json`);
    const run = await new Promise((done) => {
      const child = spawn(process.execPath, [
        cli, server.address, '--only-categories=accessibility', '--output=json',
        `--output-path=${report}`, '--quiet', ...(preset === 'desktop' ? ['--preset=desktop'] : []),
        '--chrome-flags=--headless=new --no-sandbox --disable-gpu --no-first-run',
      ], {env: {...process.env, CHROME_PATH: chromiumPath()}, stdio: ['ignore', 'ignore', 'pipe']});
      let errors = '';
      child.stderr.on('data', (data) => errors += data);
      child.on('exit', (code) => done({code, errors}));
    });
    assert.equal(run.code, 0, `lighthouse: ${run.errors}`);
    const result = JSON.parse(readFileSync(report, 'utf8'));
    const failed = Object.values(result.audits)
        .filter((audit) => audit.score !== null && audit.score < 1).map((audit) => audit.id);
    const score = Math.round(result.categories.accessibility.score * 100);
    console.log(`Lighthouse accessibility (${preset}): ${score}`);
    assert.deepEqual(failed, [], `${preset}: audits that failed`);
    assert.equal(score, 100, preset);
  }
});

// g RCL shows the register windows in place of the keys: the calculator's own picture whole,
// as the desktop draws it; a tap on its close mark brings the keys back. With the keyboard the
// marks are buttons: the hints, then the close mark.
test('the register windows are the calculator picture, closed by a tap or a button', async () => {
  const script = '42 STO 1 2 n g RCL';
  const {context, page, errors} = await openCalculator({width: 390, height: 844},
                                                       {deviceScaleFactor: 2});
  await clickKeys(page, script);
  await settle(page);
  await page.waitForSelector('#info', {state: 'visible'});
  assert.equal(await page.locator('#keys').isVisible(), false, 'the keys give way');
  const shot = Buffer.from(await page.evaluate(
      () => document.getElementById('info').toDataURL('image/png').split(',')[1]), 'base64');
  const desktopPng = join(work, 'registers.png');
  batch(script, ['--screenshot', desktopPng, '--scale', '2']);
  const {differ} = await comparePictures(page, shot, readFileSync(desktopPng));
  if (differ !== 0) writeFileSync(join(work, 'browser-registers.png'), shot);
  assert.equal(differ, 0, `pixels that differ (pictures in ${work})`);
  await axeCheck(page, 'the register windows');
  const box = await page.locator('#info').boundingBox();
  await page.mouse.click(box.x + box.width * 274 / 294, box.y + box.height * 16 / 240);
  await page.waitForSelector('#keys', {state: 'visible'});
  await typeKeys(page, 'g RCL');
  await page.waitForSelector('#info', {state: 'visible'});
  await page.getByRole('button', {name: 'Show the hints'}).press('Enter');
  await page.waitForFunction(() => Module.ccall('web_screen', 'number', [], []) === 2);
  await page.getByRole('button', {name: 'Close the register windows'}).press('Enter');
  await page.waitForSelector('#keys', {state: 'visible'});
  assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'n',
               'the keys have the focus again');
  assert.deepEqual(errors, []);
  await context.close();
});

// On a phone 360 pixels wide, and on a phone on its side, every key is still at least 44 x 44
// pixels, on the calculator and on the screen.
for (const [width, height, rows] of [[360, 740, 8], [844, 390, 4]]) {
test(`a phone ${width} x ${height}`, async () => {
  const {context, page} = await openCalculator({width, height}, {deviceScaleFactor: 3});
  const boxes = await keyBoxes(page);
  assert.equal(rowsOf(boxes).length, rows);
  const body = await page.locator('#calculator').boundingBox();
  for (const box of boxes) {
    assert.ok(box.w >= 44 && box.h >= 44, `${box.key} is ${box.w} x ${box.h}`);
    assert.ok(box.x >= body.x && box.x + box.w <= body.x + body.width,
              `${box.key} on the calculator`);
    assert.ok(box.x >= 0 && box.x + box.w <= width, `${box.key} within the width`);
    assert.ok(box.y + box.h <= height, `${box.key} within the height`);
  }
  await context.close();
});
}

// The project's server: the compressed form the browser accepts, the hashed files kept for a
// year, the rest checked by their validators (a 304 when unchanged), nothing outside the folder.
test('the server sends compressed files, cache lifetimes and validators', async () => {
  const {gunzipSync, brotliDecompressSync} = await import('node:zlib');
  const wasm = builtFile('velloran.wasm');
  const plain = readFileSync(join(WEBAPP, wasm));
  const get = (path, headers = {}) => fetch(new URL(path, server.address), {headers});
  for (const [accept, encoding, unpack] of [['gzip, deflate', 'gzip', gunzipSync],
                                            ['gzip, br', 'br', brotliDecompressSync],
                                            ['identity', null, (body) => body]]) {
    const response = await get(wasm, {'Accept-Encoding': accept});
    assert.equal(response.status, 200);
    assert.equal(response.headers.get('content-encoding'), encoding, accept);
    assert.equal(response.headers.get('content-type'), 'application/wasm');
    assert.match(response.headers.get('cache-control'), /max-age=31536000.*immutable/);
    assert.match(response.headers.get('vary'), /Accept-Encoding/);
    // fetch unpacks what it knows; the body is the file either way.
    const body = Buffer.from(await response.arrayBuffer());
    assert.ok(body.equals(plain) || unpack(body).equals(plain), `${accept}: the file`);
  }
  const page = await get('/', {'Accept-Encoding': 'gzip'});
  assert.equal(page.headers.get('cache-control'), 'no-cache');
  const tag = page.headers.get('etag');
  assert.ok(tag && page.headers.get('last-modified'), 'validators');
  assert.equal(page.headers.get('cross-origin-opener-policy'), 'same-origin');
  const again = await get('/', {'Accept-Encoding': 'gzip', 'If-None-Match': tag});
  assert.equal(again.status, 304);
  assert.equal((await again.arrayBuffer()).byteLength, 0);
  // A path that leads outside, sent as it is (fetch would resolve it first).
  const {request} = await import('node:http');
  const outside = await new Promise((done, fail) => {
    request(new URL(server.address), {path: '/..%2f..%2fREADME.md'}, (response) => {
      response.resume();
      done(response.statusCode);
    }).on('error', fail).end();
  });
  assert.equal(outside, 403);
  assert.equal((await get('/no-such-file')).status, 404);
});
