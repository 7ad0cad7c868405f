// The web app in a real browser: Debian's Chromium driven by playwright-core, the page served
// from 127.0.0.1. Keys are pressed with real clicks on the key buttons and real key presses;
// display texts, state files and pictures are compared with the desktop program's batch mode.
//
//   VELLORAN_WEBAPP=DIR VELLORAN_BINARY=velloran node --test web.test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {chromium} from 'playwright-core';
import {startServer} from './server.mjs';

const WEBAPP = process.env.VELLORAN_WEBAPP;
const VELLORAN = process.env.VELLORAN_BINARY;
assert.ok(WEBAPP && VELLORAN, 'VELLORAN_WEBAPP and VELLORAN_BINARY must be set');
const work = mkdtempSync(join(tmpdir(), 'velloran-web-'));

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
async function openCalculator(viewport = {width: 800, height: 700}) {
  const context = await browser.newContext({viewport});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.address);
  await ready(page);
  return {context, page, errors};
}

async function ready(page) {
  await page.waitForFunction(() => window.velloranPage && window.velloranPage.ready);
}

// Waits until no run goes on and the last change is saved.
async function settle(page) {
  await page.waitForFunction(() => window.velloranPage.idle());
}

const displayLine = (page) => page.locator('#display-line').textContent();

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
// job batch mode stopped at --max-run ends with exit code 3.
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

// Records each change of the live region from now on: the time, the display line and the whole
// region's text, in window.shownTexts.
function recordDisplay(page) {
  return page.evaluate(() => {
    const region = document.getElementById('display');
    const line = document.getElementById('display-line');
    const shown = window.shownTexts = [];
    const note = () => {
      const last = shown[shown.length - 1];
      if (!last || last[1] !== line.textContent || last[2] !== region.textContent) {
        shown.push([performance.now(), line.textContent, region.textContent]);
      }
    };
    note();
    new MutationObserver(note).observe(region, {childList: true, characterData: true,
                                                subtree: true});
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
  const size = statSync(join(WEBAPP, 'velloran.wasm')).size;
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

test('each key is a button with a spoken name and its batch token', async () => {
  const {context, page} = await openCalculator();
  const names = {'PMT': 'PMT', 'f': 'f', 'divide': '/', 'x exchange y': 'x<>y',
                 'ENTER': 'ENTER', 'clear x': 'CLx'};
  for (const [name, token] of Object.entries(names)) {
    const button = page.getByRole('button', {name, exact: true});
    assert.equal(await button.getAttribute('data-key'), token, name);
  }
  assert.equal(await page.locator('#keys button').count(), 39);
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
  {script: '0 1/x', by: 'keys', display: 'Error 0'},
  {script: '12 RCL g f 7 ENTER 3 +', by: 'click', display: '10.00'},  // the face turned
];

for (const {script, by, display} of SEQUENCES) {
  test(`${by}: ${script}`, async () => {
    const {context, page, errors} = await openCalculator();
    await (by === 'click' ? clickKeys(page, script) : typeKeys(page, script));
    await settle(page);
    const desktop = batch(script);
    if (display) assert.equal(desktop.display, display, 'the desktop program');
    assert.equal(await displayLine(page), desktop.display);
    assert.deepEqual(await stored(page), desktop.state);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// Two PNG pictures decoded by the browser and compared pixel by pixel: the count of pixels that
// differ (or the two sizes when they differ), and how many pixels of the first differ from the
// top left pixel of their block of `block` x `block`, which is 0 for a smaller picture enlarged.
function comparePictures(page, a, b, block = 1) {
  return page.evaluate(async ([a, b, block]) => {
    const pixels = async (base64) => {
      const bitmap = await createImageBitmap(
          await (await fetch(`data:image/png;base64,${base64}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return {w: bitmap.width, h: bitmap.height,
              data: context.getImageData(0, 0, bitmap.width, bitmap.height).data};
    };
    const [one, two] = [await pixels(a), await pixels(b)];
    const same = (p, q) => one.data[p] === two.data[q] && one.data[p + 1] === two.data[q + 1] &&
                           one.data[p + 2] === two.data[q + 2];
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
    for (let k = 0; k < one.data.length; k += 4) if (!same(k, k)) ++differ;
    return {differ, unblocky};
  }, [a.toString('base64'), b.toString('base64'), block]);
}

// At a pixel ratio of 1 the page shows the face at scale 1, the desktop's own picture.
for (const script of [MORTGAGE, '12 RCL g f 2 ENTER', 'f 3 1 EEX 5 STO 2']) {
test(`the canvas shows the desktop picture after ${script}`, async () => {
  const {context, page} = await openCalculator({width: 320, height: 340});
  await clickKeys(page, script);
  await settle(page);
  const canvas = page.locator('#canvas');
  const scale = Math.round((await canvas.boundingBox()).width / 294);
  assert.equal(scale, 1);
  const shot = await canvas.screenshot();
  const desktopPng = join(work, 'desktop.png');
  batch(script, ['--screenshot', desktopPng, '--scale', String(scale)]);
  const {differ} = await comparePictures(page, shot, readFileSync(desktopPng));
  if (differ !== 0) writeFileSync(join(work, 'browser.png'), shot);
  assert.equal(differ, 0, `pixels that differ (pictures in ${work})`);
  await context.close();
});
}

// At a pixel ratio of 2 or 3 the face is drawn afresh at that scale, from the pictures and
// glyphs the page fetches for it: the canvas's backing store is the desktop's picture at that
// scale, pixel for pixel, and no scale-1 picture blown up. The keys are clicked through the
// buttons, so the hit tests are those of scale 1.
for (const [ratio, script] of [[2, MORTGAGE], [3, '12 RCL g f 2 ENTER'], [2, 'f 3 1 EEX 5 STO 2']]) {
test(`at a pixel ratio of ${ratio} the canvas holds the desktop picture at scale ${ratio} ` +
     `after ${script}`, async () => {
  const context = await browser.newContext(
      {viewport: {width: 320, height: 340}, deviceScaleFactor: ratio});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.address);
  await ready(page);
  await page.waitForFunction((k) => window.velloranPage.pictureScale === k, ratio);
  await clickKeys(page, script);
  await settle(page);
  const shot = Buffer.from(await page.evaluate(
      () => document.getElementById('canvas').toDataURL('image/png').split(',')[1]), 'base64');
  const desktopPng = join(work, `desktop-${ratio}.png`);
  batch(script, ['--screenshot', desktopPng, '--scale', String(ratio)]);
  const {differ, unblocky} = await comparePictures(page, shot, readFileSync(desktopPng), ratio);
  if (differ !== 0) writeFileSync(join(work, `browser-${ratio}.png`), shot);
  assert.equal(differ, 0, `pixels that differ (pictures in ${work})`);
  assert.ok(unblocky > 0, 'the picture is the scale-1 picture enlarged');
  assert.deepEqual(errors, []);
  await context.close();
});
}

// A damaged scale file is refused and the face stays at the scale it has.
test('a damaged file of a larger scale is refused', async () => {
  const {context, page} = await openCalculator({width: 320, height: 340});
  const answers = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch('face-2x.bin')).arrayBuffer());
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
  });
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
  assert.deepEqual(shown.slice(1).map(([, line]) => line), ['Running'], 'the live region');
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
  assert.match(on[2], /^Running\n/, 'the live region says "Running"');
  assert.deepEqual(shown.filter(([at]) => at > on[0]), [], 'the live region says it once');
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
  await page.waitForFunction(() => document.getElementById('display-line').textContent === '7.00');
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
  await page.waitForFunction(() => document.getElementById('display-line').textContent === '7.00');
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

test('OFF saves and shows the calculator off; a tap turns it on again', async () => {
  const {context, page} = await openCalculator();
  await clickKeys(page, '5 f CLx');
  await page.waitForSelector('#off', {state: 'visible'});
  assert.equal((await stored(page)).readDoubleLE(104), 5, 'X saved');
  await page.click('#off');
  await page.waitForLoadState();
  await ready(page);
  assert.equal(await displayLine(page), '5.00');
  await context.close();
});

test('a kept state that does not load gives a fresh calculator', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('velloran.state', btoa('not a state'));
    }
  });
  const page = await context.newPage();
  await page.goto(server.address);
  await ready(page);
  assert.equal(await displayLine(page), '0.00');
  assert.match(await page.locator('#message').textContent(), /could not be read/);
  await clickKeys(page, '9');
  await settle(page);
  assert.deepEqual(await stored(page), batch('9').state);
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
// memory: the page says why the calculator does not start, registers its service worker and,
// once the worker is ready, reloads itself. From then on the worker serves the page's files
// with the headers, and the calculator works, over a reload and in a new tab as well. Without
// a service worker the page stays at its message.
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
  const NOT_STARTED = {isolated: false, controlled: false,
                       message: 'Starting the calculator needs its service worker or a server ' +
                                'that sends the cross-origin isolation headers.'};
  const STARTED = {isolated: true, controlled: true, message: ''};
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

    const tab = await openPlain(context);
    await ready(tab);
    assert.deepEqual(await loadsOf(tab), [STARTED], 'a new tab is served by the worker at once');
    assert.equal(await displayLine(tab), '-599.55');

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

    const blocked = await openPlain(await plainContext({serviceWorkers: 'block'}));
    await blocked.waitForTimeout(1000);
    assert.deepEqual(await loadsOf(blocked), [NOT_STARTED]);
    assert.equal(blocked.loads, 1, 'no reload without a service worker');
    assert.equal(await blocked.evaluate(() => window.velloranPage.ready), false);
    assert.equal(await blocked.locator('#keys button').count(), 0);
    assert.equal(page.loads + tab.loads, 6, 'no further reloads');
    assert.deepEqual(errors, []);
  } finally {
    for (const context of contexts) await context.close();
    await plain.stop();
  }
});
