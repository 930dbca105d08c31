// The browser test: the WebAssembly bundle in headless Chromium (Debian's), driven by
// puppeteer-core like a user: the form appears, Label1 is picked, dragged, nudged and
// right-clicked, and Quit ends the program. After each step the canvas is compared
// with the headless screen's rendering after the same input: pixel for pixel with the
// page's own text rasteriser, and outside the text with the desktop's. What a screen
// reader finds of the page is checked in access.mjs.
//   node web_test.mjs --bundle DIR --reference EXE --reference-embedded EXE --artifacts DIR
// Prints one PASS/FAIL line per check and ends with "N passed, M failed".
import fs from 'node:fs';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {decodePng, launchBrowser, serve, settle, readCanvas} from './harness.mjs';
import {checkAccess} from './access.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['bundle', 'reference', 'reference-embedded', 'artifacts'])
  if (!args[need]) throw new Error('missing --' + need);
fs.mkdirSync(args.artifacts, {recursive: true});

const W = 788, H = 437;
const FACE = [240, 240, 240];
const MEMO_POINT = [18, 64], PAGE_POINT = [532, 314];
const QUIT_BUTTON = [334, 386, 89, 33];
const LABEL1 = [8, 128, 44, 16];
const AROUND_LABEL1 = [0, 114, 210, 108];
const VK_CONTROL = 17, VK_RIGHT = 39, VK_ESCAPE = 27;

// The steps, shared by the page and the reference; 'dump' compares the two.
const steps = [
  ['dump', 'start'],
  // A press picks Label1; a second press on the selection and a drag in steps move it.
  ['move', 26, 136], ['down', 26, 136, 'left'], ['dump', 'pressed'], ['up', 26, 136, 'left'],
  ['down', 26, 136, 'left'],
  ['move', 29, 140], ['move', 32, 144], ['move', 36, 148], ['move', 39, 152], ['move', 43, 156],
  ['dump', 'dragging'], ['up', 43, 156, 'left'], ['dump', 'moved'],
  ['keydown', VK_CONTROL], ['keydown', VK_RIGHT], ['keyup', VK_RIGHT], ['keyup', VK_CONTROL],
  ['dump', 'nudged'],
  ['move', 30, 150], ['down', 30, 150, 'right'], ['up', 30, 150, 'right'], ['dump', 'popup'],
  ['keydown', VK_ESCAPE], ['keyup', VK_ESCAPE], ['dump', 'closed'],
  // A drag that leaves the canvas goes on, and its release outside still ends it.
  ['move', 50, 150], ['down', 50, 150, 'left'], ['move', 12, 150], ['move', -30, 160], ['up', -30, 160, 'left'],
  ['move', 200, 300], ['dump', 'outside'],
  // Shape1 alone, centred across the form through its menu's "Align" submenu: rows of 21
  // pixels, the submenu opens beside the menu and, too tall there, moved up to the
  // bottom (its top at 437 - 216); "Centre across the form" is its seventh row.
  ['move', 750, 20], ['down', 750, 20, 'left'], ['up', 750, 20, 'left'],
  ['move', 150, 240], ['down', 150, 240, 'left'], ['up', 150, 240, 'left'], ['move', 151, 240],
  ['down', 151, 240, 'right'], ['up', 151, 240, 'right'], ['move', 181, 316],
  ['move', 310, 316], ['move', 330, 360], ['down', 330, 360, 'left'], ['up', 330, 360, 'left'],
  ['dump', 'centred'],
  // Button1 picked, then dragged one pixel to the right: on the grid of 8 it stays put
  // until the pointer reaches the next line, and never steps back against it.
  ['move', 260, 40], ['down', 260, 40, 'left'], ['up', 260, 40, 'left'], ['dump', 'button1Picked'],
  ['down', 260, 40, 'left'], ['move', 261, 40], ['up', 261, 40, 'left'], ['dump', 'button1Dragged'],
];

let passed = 0, failed = 0;
function check(ok, what, detail) {
  console.log((ok ? 'PASS' : 'FAIL') + ': ' + what + (detail ? ' (' + detail + ')' : ''));
  if (ok) ++passed; else ++failed;
  return ok;
}

// The headless screen after the same steps: images and the rectangles that hold text.
function reference(exe, name, scale = 1) {
  const dir = path.join(args.artifacts, name);
  fs.mkdirSync(dir, {recursive: true});
  const file = path.join(dir, 'steps.txt');
  fs.writeFileSync(file, steps.map(s => s.join(' ')).join('\n') + '\n');
  const out = execFileSync(exe, [file, dir, String(scale)], {encoding: 'utf8'});
  const states = {fonts: {}};
  for (const line of out.trim().split('\n')) {
    if (line.startsWith('font ')) {
      const [, name, height, cell, width] = line.split(' ');
      states.fonts[name + ' ' + height] = {cell, width: Number(width)};
      continue;
    }
    const [state, size, label, text] = line.split(' ');
    states[state] = {
      size, label1: label.slice('Label1='.length).split(',').map(Number),
      text: text.slice('text='.length).split(';').filter(Boolean).map(r => r.split(',').map(Number)),
      pixels: fs.readFileSync(path.join(dir, state + '.rgba')),
    };
  }
  return states;
}

// A picture at a whole scale s in logical pixels: the first device pixel of each.
function logical(img, s) {
  const out = Buffer.alloc(W * H * 4);
  for (let y = 0; y < H; ++y)
    for (let x = 0; x < W; ++x) img.copy(out, (y * W + x) * 4, ((y * s) * W * s + x * s) * 4, ((y * s) * W * s + x * s) * 4 + 4);
  return out;
}
// Differing pixels of two pictures of the same size, and the first of them (x, y).
function compareDevice(a, b, width) {
  let all = 0, first = null;
  if (a.length !== b.length) return {all: -1, first: 'sizes ' + a.length / 4 + ' and ' + b.length / 4};
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
    ++all;
    if (!first) first = [(i / 4) % width, Math.floor(i / 4 / width)];
  }
  return {all, first};
}
const pixel = (img, x, y) => { const i = (y * W + x) * 4; return [img[i], img[i + 1], img[i + 2]]; };
const near = (c, e, t = 8) => c.every((v, i) => Math.abs(v - e[i]) <= t);
const isDark = c => Math.max(...c) < 110;
function grabSquares(left, top, width, height) {
  const fl = left - 2, ft = top - 2, fr = left + width + 2, fb = top + height + 2;
  const hw = (width + 4) >> 1, hh = (height + 4) >> 1;
  return [[fl, ft], [fr - 5, ft], [fr - 5, fb - 5], [fl, fb - 5],
          [fl + hw - 2, ft], [fl + hw - 2, fb - 5], [fl, ft + hh - 2], [fr - 5, ft + hh - 2]];
}
const inSquares = (x, y, squares) => squares.some(([sx, sy]) => sx <= x && x < sx + 5 && sy <= y && y < sy + 5);
function blackSquares(img, squares) {
  return squares.filter(([sx, sy]) => {
    for (let y = sy; y < sy + 5; ++y) for (let x = sx; x < sx + 5; ++x) if (!near(pixel(img, x, y), [0, 0, 0])) return false;
    return true;
  }).length;
}
// Pixels of the bare form around Label1 that are not the face colour, outside the
// label at place keep and its squares.
function strayPixels(img, keep, squares) {
  const [left, top, width, height] = AROUND_LABEL1;
  let n = 0;
  for (let y = top; y < top + height; ++y)
    for (let x = left; x < left + width; ++x) {
      const inLabel = keep[0] <= x && x < keep[0] + LABEL1[2] && keep[1] <= y && y < keep[1] + LABEL1[3];
      if (!inLabel && !inSquares(x, y, squares) && !near(pixel(img, x, y), FACE)) ++n;
    }
  return n;
}
// Where the canvas shows Label1: the places in and around the bare form near it where
// every pixel of the label as the headless screen draws it at the start (its caption on
// the face) is found again, except under the grab squares of a handle framing it there and off the
// canvas; at least MIN_INK of its caption's pixels must be seen. One place when the
// label is there to be seen.
const MIN_INK = 20;
function label1Places(img, reference) {
  const [l0, t0, w, h] = LABEL1;
  const patch = [];
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) patch.push([x, y, pixel(reference, l0 + x, t0 + y)]);
  const [al, at, aw, ah] = AROUND_LABEL1;
  const places = [];
  for (let top = at - h + 1; top < at + ah; ++top)
    for (let left = al - w + 1; left < al + aw; ++left) {
      const squares = grabSquares(left, top, w, h);
      let ink = 0, same = true;
      for (const [x, y, c] of patch) {
        const px = left + x, py = top + y;
        if (px < 0 || py < 0 || px >= W || py >= H || inSquares(px, py, squares)) continue;
        const p = pixel(img, px, py);
        if (p[0] !== c[0] || p[1] !== c[1] || p[2] !== c[2]) { same = false; break; }
        if (!near(c, FACE, 0)) ++ink;
      }
      if (same && ink >= MIN_INK) places.push([left, top]);
    }
  return places;
}
const placesText = places => places.map(p => p.join(',')).join(' ') || 'nowhere';

// Differing pixels, and those of them outside every rectangle of text.
function compare(a, b, text) {
  let all = 0, outside = 0, first = null;
  for (let y = 0; y < H; ++y)
    for (let x = 0; x < W; ++x) {
      const i = (y * W + x) * 4;
      if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
      ++all;
      if (!text.some(([l, t, r, bt]) => l <= x && x < r && t <= y && y < bt)) {
        ++outside;
        if (!first) first = [x, y];
      }
    }
  return {all, outside, first};
}
function savePpm(name, img) {
  const head = Buffer.from(`P6\n${W} ${H}\n255\n`);
  const body = Buffer.alloc(W * H * 3);
  for (let i = 0, o = 0; i < W * H * 4; i += 4) { body[o++] = img[i]; body[o++] = img[i + 1]; body[o++] = img[i + 2]; }
  fs.writeFileSync(path.join(args.artifacts, name + '.ppm'), Buffer.concat([head, body]));
}

const embedded = reference(args['reference-embedded'], 'reference-embedded');
const desktop = reference(args.reference, 'reference-desktop');
// The same steps on a screen of two and of three device pixels per logical pixel.
const embedded2 = reference(args['reference-embedded'], 'reference-embedded-2', 2);
const embedded3 = reference(args['reference-embedded'], 'reference-embedded-3', 3);
const embedded15 = reference(args['reference-embedded'], 'reference-embedded-1.5', 1.5);
const phoneStart = logical(embedded3.start.pixels, 3);
// The same layout code measures both: the cell is the same, widths differ by hinting only.
for (const [font, want] of Object.entries(desktop.fonts)) {
  const got = embedded.fonts[font];
  check(got && got.cell === want.cell && Math.abs(got.width - want.width) <= 1,
        `${font}: the browser's text has the desktop's ascent and descent, and its width within a pixel`,
        `browser ${got && got.cell} ${got && got.width}, desktop ${want.cell} ${want.width}`);
}

const server = await serve(args.bundle);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(server.url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000}).catch(async e => {
    throw new Error('no frame on the canvas: ' + await page.evaluate(() => document.getElementById('status').textContent) +
                    ' ' + errors.join(' | '));
  });

  const title = await page.title();
  check(title === 'Run-time layout editing', "the page title says what the page is for", JSON.stringify(title));
  const box = await page.evaluate(() => {
    const c = document.getElementById('form1'), r = c.getBoundingClientRect();
    return [c.width, c.height, r.width, r.height, getComputedStyle(c).imageRendering];
  });
  check(box[0] === W && box[1] === H && box[2] === W && box[3] === H && box[4] === 'pixelated',
        'the canvas is 788 x 437 CSS pixels, unsmoothed', box.join(' '));

  // Surface points to page points: the canvas sits where the page's layout put it.
  const [ox, oy] = await page.evaluate(() => {
    const r = document.getElementById('form1').getBoundingClientRect();
    return [r.left, r.top];
  });
  const modifiers = {[VK_CONTROL]: 'Control', [VK_RIGHT]: 'ArrowRight', [VK_ESCAPE]: 'Escape'};
  const seen = {}, cursors = {};
  await page.evaluate(() => document.getElementById('form1').addEventListener('contextmenu', e => {
    window.contextMenuSuppressed = e.defaultPrevented;
  }));
  for (const [verb, a, b, c] of steps) {
    if (verb === 'move') await page.mouse.move(ox + a, oy + b);
    else if (verb === 'down') await page.mouse.down({button: c});
    else if (verb === 'up') await page.mouse.up({button: c});
    else if (verb === 'keydown') await page.keyboard.down(modifiers[a]);
    else if (verb === 'keyup') await page.keyboard.up(modifiers[a]);
    if (verb !== 'dump') continue;
    await settle(page);
    const img = await readCanvas(page);
    seen[a] = img;
    cursors[a] = await page.evaluate(() => document.getElementById('form1').style.cursor);
    if (a === 'closed') {
      // The zones of the handle around Label1 and their cursors (hovering changes no pixel).
      const [lx, ly, lw, lh] = embedded.closed.label1;
      const fl = lx - 2, ft = ly - 2, fr = lx + lw + 1, fb = ly + lh + 1;
      const zones = [[fl + 1, ft + 1, 'nwse-resize'], [fr - 1, fb - 1, 'nwse-resize'], [fr - 1, ft + 1, 'nesw-resize'],
                     [fl + 1, fb - 1, 'nesw-resize'], [(fl + fr) >> 1, ft + 1, 'ns-resize'], [fl + 1, (ft + fb) >> 1, 'ew-resize'],
                     [lx + 10, ly + 8, 'default']];
      for (const [x, y, want] of zones) {
        await page.mouse.move(ox + x, oy + y);
        await settle(page);
        const got = await page.evaluate(() => document.getElementById('form1').style.cursor);
        check(got === want, `the pointer at ${x},${y} on the handle shows the ${want} cursor`, got);
      }
    }
    savePpm('web-' + a, img);
    const exact = compare(img, embedded[a].pixels, []);
    check(exact.all === 0, a + ': the canvas is the headless screen with the same text',
          exact.all + ' pixels differ' + (exact.first ? ', first at ' + exact.first : ''));
    const text = desktop[a].text.concat(embedded[a].text);
    const loose = compare(img, desktop[a].pixels, text);
    check(loose.outside === 0, a + ': the canvas is the desktop headless screen outside the text',
          loose.outside + ' of ' + loose.all + ' differing pixels outside text' +
          (loose.first ? ', first at ' + loose.first : ''));
  }

  const start = seen.start;
  check(near(pixel(start, ...MEMO_POINT), [255, 255, 255]), 'the memo field is drawn');
  check(near(pixel(start, ...PAGE_POINT), [255, 255, 255]), 'the report page is drawn');
  const [qx, qy, qw, qh] = QUIT_BUTTON;
  check(isDark(pixel(start, qx + qw - 1, qy + (qh >> 1))) && isDark(pixel(start, qx + (qw >> 1), qy + qh - 1)),
        'the Quit button has its dark right and bottom edges');
  check(!near(pixel(start, ...MEMO_POINT), FACE) && near(pixel(start, 4, 432), FACE), 'the form background is drawn');

  check(blackSquares(seen.pressed, grabSquares(...LABEL1)) === 8, 'pressing Label1 shows its eight grab squares');
  check(blackSquares(seen.start, grabSquares(...LABEL1)) === 0, 'no grab squares before the press');

  const ghost = compare(seen.dragging, seen.pressed, []);
  check(ghost.all > 40, 'while dragging, a ghost outline shows where Label1 will land', ghost.all + ' pixels changed');
  const startPlaces = label1Places(seen.start, embedded.start.pixels);
  check(startPlaces.length === 1 && startPlaces[0][0] === LABEL1[0] && startPlaces[0][1] === LABEL1[1],
        'the page shows Label1 at its place in the layout, and nowhere else', placesText(startPlaces));
  const moved = label1Places(seen.moved, embedded.start.pixels);
  check(moved.length === 1 && moved[0][0] === 24 && moved[0][1] === 144, 'the drag puts Label1 at (24, 144) on the page',
        placesText(moved));
  const squaresMoved = grabSquares(24, 144, LABEL1[2], LABEL1[3]);
  check(blackSquares(seen.moved, squaresMoved) === 8, 'the squares follow Label1 to (24, 144)');
  const stray = strayPixels(seen.moved, [24, 144], squaresMoved);
  check(stray === 0, 'no ghost outline or trace is left around Label1', stray + ' stray pixels');

  const nudged = label1Places(seen.nudged, embedded.start.pixels);
  check(nudged.length === 1 && nudged[0][0] === 25 && nudged[0][1] === 144,
        'Control+Right moves the selection by one pixel on the page', placesText(nudged));
  check(blackSquares(seen.nudged, grabSquares(25, 144, LABEL1[2], LABEL1[3])) === 8, 'the squares moved one pixel right');

  const menu = compare(seen.popup, seen.nudged, []);
  check(menu.all > 500, 'a right-click on the selection opens the popup menu', menu.all + ' pixels changed');
  check(compare(seen.closed, seen.nudged, []).all === 0, 'Escape closes the popup menu and restores the form');

  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'form1',
        'the canvas took the keyboard focus on the press');
  check(await page.evaluate(() => window.contextMenuSuppressed) === true, "the browser's context menu is suppressed");
  check(/^url\("data:image\/png;base64,/.test(cursors.dragging), 'a moving drag shows the drawn drag cursor',
        cursors.dragging.slice(0, 40));
  const outside = label1Places(seen.outside, embedded.start.pixels);
  check(outside.length === 1 && outside[0][0] < 0 && compare(seen.outside, seen.closed, []).all > 0,
        'a drag that leaves the canvas goes on and its release ends it: Label1 now lies across the left edge',
        placesText(outside));
  // Shape1 (169 wide) now starts at (788 - 169) / 2 = 309: its outline there, none at 80.
  check(isDark(pixel(seen.centred, 309, 230)) && near(pixel(seen.centred, 80, 230), FACE),
        'Align > Centre across the form with the pointer centres Shape1',
        pixel(seen.centred, 309, 230).join(',') + ' at 309, ' + pixel(seen.centred, 80, 230).join(',') + ' at 80');
  const b1 = compare(seen.button1Dragged, seen.button1Picked, []);
  check(blackSquares(seen.button1Picked, grabSquares(216, 24, 89, 33)) === 8 && b1.all === 0,
        'a one-pixel drag of Button1 to the right leaves it where it was, never moving it left',
        b1.all + ' pixels changed');
  const idle = await page.evaluate(() => window.tkFrames);
  await new Promise(r => setTimeout(r, 300));
  check(await page.evaluate(() => window.tkFrames) === idle, 'nothing is drawn while nothing happens');
  // Everything drawn so far (the form, its menus and submenus, the size readout) comes
  // from the cut faces: a character they lack would have fetched a whole face.
  const fetchedFaces = () => page.evaluate(() => performance.getEntriesByType('resource')
    .map(e => e.name.replace(/.*\//, '')).filter(n => n.endsWith('.ttf')).sort().join(' '));
  check(await fetchedFaces() === 'FormSans.ttf FormSansMetric.ttf',
        "the form, every menu and the readout draw with the cut faces alone: no whole face was fetched",
        await fetchedFaces());

  // Quit: the button's client centre.
  await page.mouse.move(ox + qx + (qw >> 1), oy + qy + (qh >> 1));
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction(() => document.body.dataset.ended === 'true', {timeout: 5000}).catch(() => {});
  const status = await page.evaluate(() => [document.body.dataset.ended, document.getElementById('status').textContent,
                                            document.getElementById('form1').hidden]);
  check(status[0] === 'true' && status[2] === true && /has ended/.test(status[1]), 'Quit ends the program and the page says so',
        JSON.stringify(status));
  check(errors.length === 0, 'no script errors', errors.join(' | '));

  // At two device pixels per CSS pixel the form keeps its CSS size, and the screen shows
  // the backing store's pixels one for one: drawn at the ratio, neither scaled nor smoothed.
  const sharp = await browser.newPage();
  await sharp.setViewport({width: 900, height: 600, deviceScaleFactor: 2});
  await sharp.goto(server.url, {waitUntil: 'load'});
  await sharp.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
  const r = await sharp.evaluate(() => {
    const b = document.getElementById('form1').getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  check(r[2] === W && r[3] === H, 'at device pixel ratio 2 the canvas is still 788 x 437 CSS pixels', r.join(' '));
  const store = await readCanvas(sharp);
  const shot = decodePng(Buffer.from(await sharp.screenshot({clip: {x: r[0], y: r[1], width: W, height: H},
                                                             encoding: 'binary'})));
  const shown = shot.width === 2 * W && shot.height === 2 * H && store.length === shot.rgba.length
    ? compareDevice(store, shot.rgba, 2 * W) : {all: -1, first: null};
  check(shown.all === 0, 'at device pixel ratio 2 each device pixel on the screen is one pixel of the backing store',
        `${shot.width} x ${shot.height} device pixels, ${shown.all} differ` + (shown.first ? ', first at ' + shown.first : ''));

  // The code and the faces are files of their own: one that does not arrive, or arrives
  // cut short or as something else, ends the start with the reason on the page and
  // nothing drawn.
  const face = fs.readFileSync(path.join(args.bundle, 'FormSans.ttf'));
  const faultyFiles = [
    ['Project1.wasm', null, /^The program failed: the program's code could not be loaded \(HTTP 404\)/],
    ['Project1.wasm', Buffer.from('\0asm garbage'), /^The program failed: the program's code could not be loaded/],
    ['FormSans.ttf', null, /^The program failed: the font FormSans\.ttf could not be fetched \(HTTP 404\)/],
    ['FormSansMetric.ttf', null, /^The program failed: the font FormSansMetric\.ttf could not be fetched/],
    // The font's own fault, not a value of the layout that happened to need it first.
    ['FormSans.ttf', face.subarray(0, face.length >> 1), /^The program failed to start: The font FormSans\.ttf is damaged$/],
    ['FormSans.ttf', Buffer.from('<html>Not here</html>'), /^The program failed to start: The font FormSans\.ttf is damaged$/],
  ];
  for (const [file, body, want] of faultyFiles) {
    const faulty = await serve(args.bundle, {[file]: body});
    const failing = await browser.newPage();
    await failing.goto(faulty.url, {waitUntil: 'load'});
    await failing.waitForFunction(() => document.getElementById('status').textContent !== '', {timeout: 15000})
      .catch(() => {});
    const [said, frames] = await failing.evaluate(() => [document.getElementById('status').textContent,
                                                         window.tkFrames || 0]);
    check(want.test(said) && frames === 0,
          `${file} ${body === null ? 'missing' : 'replaced by ' + body.length + ' bytes'}: the page says why and draws nothing`,
          `${JSON.stringify(said)}, ${frames} uploads`);
    await failing.close();
    faulty.close();
  }

  // A character the cut faces lack, typed into the memo (which has the focus at the
  // start), fetches the whole face and is drawn from it: the picture then differs from
  // the same text with a character no face has, which stays the missing-glyph box. A
  // whole face that cannot be had (here, a damaged one) leaves the box and the program.
  // Each starts with the built-in arrangement, whatever the origin kept.
  const typeInto = async (url, text) => {
    const typing = await browser.newPage();
    const typingErrors = [];
    typing.on('pageerror', e => typingErrors.push(String(e)));
    await typing.goto(url, {waitUntil: 'load'});
    await typing.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(typing);
    await typing.evaluate(t => {
      const c = document.getElementById('form1');
      for (const ch of t) c.dispatchEvent(new KeyboardEvent('keydown', {key: ch, bubbles: true, cancelable: true}));
    }, text);
    await settle(typing);
    await typing.waitForFunction(() => performance.getEntriesByType('resource').some(e => /DejaVuSans\.ttf$/.test(e.name)),
                                 {timeout: 5000}).catch(() => {});
    await new Promise(r => setTimeout(r, 200));
    await settle(typing);
    const result = {pixels: await readCanvas(typing), errors: typingErrors,
                    status: await typing.evaluate(() => document.getElementById('status').textContent),
                    faces: await typing.evaluate(() => performance.getEntriesByType('resource')
                      .map(e => e.name.replace(/.*\//, '')).filter(n => n.endsWith('.ttf')).sort().join(' '))};
    await typing.close();
    return result;
  };
  const cyrillic = await typeInto(server.url + '?reset-layout', '\u0416\u0416\u0416');
  const noGlyph = await typeInto(server.url + '?reset-layout', '\u{10FFFD}\u{10FFFD}\u{10FFFD}');
  const boxes = compare(cyrillic.pixels, noGlyph.pixels, []);
  check(/DejaVuSans\.ttf/.test(cyrillic.faces) && boxes.all > 0 && cyrillic.errors.length === 0,
        'a typed character the cut faces lack fetches the whole face and is drawn from it, not as a box',
        `${cyrillic.faces}; ${boxes.all} pixels differ from missing-glyph boxes`);
  const brokenWhole = await serve(args.bundle, {'DejaVuSans.ttf': Buffer.from('<html>Not here</html>')});
  const withoutWhole = await typeInto(brokenWhole.url + '?reset-layout', '\u0416\u0416\u0416');
  brokenWhole.close();
  savePpm('typed-cyrillic', cyrillic.pixels);
  savePpm('typed-no-glyph', noGlyph.pixels);
  savePpm('typed-cyrillic-damaged-face', withoutWhole.pixels);
  const unchanged = compare(withoutWhole.pixels, noGlyph.pixels, []);
  check(unchanged.all === 0 && withoutWhole.status === '' && withoutWhole.errors.length === 0,
        'a damaged whole face leaves the missing-glyph boxes and the program running',
        JSON.stringify([unchanged, withoutWhole.status, withoutWhole.errors]));

  // A server that does not call the code application/wasm: the page compiles it whole.
  const untyped = await serve(args.bundle, {'Project1.wasm': fs.readFileSync(path.join(args.bundle, 'Project1.wasm'))});
  const plain = await browser.newPage();
  await plain.goto(untyped.url, {waitUntil: 'load'});
  const drawn = await plain.waitForFunction(() => window.tkFrames > 0, {timeout: 15000}).then(() => true, () => false);
  check(drawn, 'the code served as application/octet-stream still starts the program',
        await plain.evaluate(() => document.getElementById('status').textContent));
  await plain.close();
  untyped.close();

  // The arrangement kept in the page's storage. A server of its own is an origin of its
  // own: nothing was saved there before.
  const keptServer = await serve(args.bundle);
  const kept = await browser.newPage();
  const keptLog = [];
  kept.on('console', m => keptLog.push(m.text()));
  const startKept = async (query = '') => {
    keptLog.length = 0;
    await kept.goto(keptServer.url + query, {waitUntil: 'load'});
    await kept.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(kept);
    return label1Places(await readCanvas(kept), embedded.start.pixels);
  };
  const stored = key => kept.evaluate(k => window.localStorage.getItem(k), key);
  await startKept();
  const hint = await kept.evaluate(() => {
    const h = document.querySelector('h1'), p = document.getElementById('hint'), a = p && p.querySelector('a');
    const c = document.getElementById('form1').getBoundingClientRect();
    return [h && h.textContent, p && p.textContent.replace(/\s+/g, ' '), a && a.getAttribute('href'),
            p ? p.getBoundingClientRect().top >= c.bottom : false];
  });
  check(hint[0] && /press a control/i.test(hint[1]) && /drag/i.test(hint[1]) && /right-click the selection/i.test(hint[1]) &&
        hint[2] === '?reset-layout' && hint[3],
        'the page has a heading and, under the canvas, a line on what to try with a link that starts afresh',
        JSON.stringify(hint));
  const [kx, ky] = await kept.evaluate(() => {
    const r = document.getElementById('form1').getBoundingClientRect();
    return [r.left, r.top];
  });
  for (const [verb, a, b] of steps.slice(1, steps.findIndex(st => st[0] === 'dump' && st[1] === 'moved'))) {
    if (verb === 'move') await kept.mouse.move(kx + a, ky + b);
    else if (verb === 'down') await kept.mouse.down({button: 'left'});
    else if (verb === 'up') await kept.mouse.up({button: 'left'});
  }
  await settle(kept);
  const movedHere = label1Places(await readCanvas(kept), embedded.start.pixels);
  const reloaded = await kept.reload({waitUntil: 'load'}).then(async () => {
    await kept.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(kept);
    return label1Places(await readCanvas(kept), embedded.start.pixels);
  });
  check(placesText(movedHere) === '24,144' && placesText(reloaded) === '24,144',
        'a reload shows Label1 where it was moved (kept in localStorage at pagehide)',
        placesText(movedHere) + ' before, ' + placesText(reloaded) + ' after; stored: ' +
        JSON.stringify((await stored('runtime-layout/Form1') || '').slice(0, 60)));
  const afresh = await startKept('?reset-layout');
  const keptValue = await stored('runtime-layout/Form1');
  check(placesText(afresh) === '8,128' && /Left = 24/.test(keptValue || ''),
        '?reset-layout starts with Label1 at its built-in place and leaves the saved value alone',
        placesText(afresh) + '; stored ' + JSON.stringify((keptValue || '').slice(0, 80)));
  // A value that cannot be applied, set while the page above runs; another page of the
  // same origin starts with it, moves it aside with one line on the console. Its
  // characters beyond ASCII (two, three and four UTF-8 bytes) come back as they were
  // stored: the value goes into the program and out again.
  const unusable = 'TForm1 Form1 { Left = "Gr\u00f6\u00dfe \u2713 \u{1F600}';
  await kept.evaluate(v => window.localStorage.setItem('runtime-layout/Form1', v), unusable);
  const second = await browser.newPage();
  const secondLog = [];
  second.on('console', m => secondLog.push(m.text()));
  await second.goto(keptServer.url, {waitUntil: 'load'});
  await second.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
  await settle(second);
  const damaged = label1Places(await readCanvas(second), embedded.start.pixels);
  const [bad, left] = await second.evaluate(() => [window.localStorage.getItem('runtime-layout/Form1.bad'),
                                                   window.localStorage.getItem('runtime-layout/Form1')]);
  const lines = secondLog.filter(t => /runtime-layout\/Form1/.test(t));
  check(placesText(damaged) === '8,128' && bad === unusable && left === null && lines.length === 1 &&
        /Form1\.bad/.test(lines[0]),
        'a value that cannot be applied is moved to runtime-layout/Form1.bad as it was, with one console line, the form built-in',
        placesText(damaged) + '; set aside ' + JSON.stringify(bad) + '; console: ' + JSON.stringify(secondLog));
  await second.close();
  // A browser that refuses storage (as private modes and full quotas do): the program
  // runs all the same and says so on the console.
  const refusing = await browser.newPage();
  const refusingLog = [];
  refusing.on('console', m => refusingLog.push(m.text()));
  await refusing.evaluateOnNewDocument(() => Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('The user denied storage', 'SecurityError'); },
  }));
  await refusing.goto(keptServer.url, {waitUntil: 'load'});
  const ran = await refusing.waitForFunction(() => window.tkFrames > 0, {timeout: 15000}).then(() => true, () => false);
  check(ran && refusingLog.filter(t => /refuses storage/.test(t)).length === 1,
        'a browser that refuses storage still runs the program and says so on the console', JSON.stringify(refusingLog));
  await refusing.close();
  await kept.close();
  keptServer.close();

  // ---------------------------------------------------------------- device pixel ratio
  // A screen of two device pixels per CSS pixel: the backing store is twice the CSS size
  // and the canvas is the headless screen at scale 2 after the same input. Zoomed out to
  // one device pixel a CSS pixel after "moved", to one and a half after "closed" and back
  // to two after "outside", the page follows each change with the program's state as it
  // was.
  {
    const sharp = await browser.newPage();
    const sharpErrors = [];
    sharp.on('pageerror', e => sharpErrors.push(String(e)));
    sharp.on('console', m => { if (m.type() === 'error') sharpErrors.push(m.text()); });
    await sharp.setViewport({width: 900, height: 600, deviceScaleFactor: 2});
    await sharp.goto(server.url + '?reset-layout', {waitUntil: 'load'});
    await sharp.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(sharp);
    const store = () => sharp.evaluate(() => {
      const c = document.getElementById('form1'), r = c.getBoundingClientRect();
      return [c.width, c.height, r.width, r.height, window.devicePixelRatio];
    });
    const atTwo = await store();
    check(atTwo.join(' ') === `${2 * W} ${2 * H} ${W} ${H} 2`,
          'at a device pixel ratio of 2 the backing store is 1576 x 874 for 788 x 437 CSS pixels', atTwo.join(' '));
    const where = () => sharp.evaluate(() => {
      const r = document.getElementById('form1').getBoundingClientRect();
      return [r.left, r.top];
    });
    let [sx, sy] = await where();
    // As the browser's zoom does it: the page's CSS width grows as the ratio shrinks.
    const zoom = async ratio => {
      await sharp.setViewport({width: 1800 / ratio, height: 1200 / ratio, deviceScaleFactor: ratio});
      const followed = await sharp.waitForFunction(
        r => document.getElementById('form1').width === Math.round(788 * r), {timeout: 5000}, ratio).then(() => true, () => false);
      await settle(sharp);
      const now = await store();
      check(followed && now[0] === Math.round(ratio * W) && now[1] === Math.round(ratio * H) &&
            Math.abs(now[2] - W) < 1 && Math.abs(now[3] - H) < 1 && now[4] === ratio,
            `zoomed to a ratio of ${ratio}, the backing store follows and the CSS size stays`, now.join(' '));
      [sx, sy] = await where();
    };
    // After these states the zoom changes, and the same state is compared again at the
    // new ratio: mid-drag, the ghost outline is drawn again on the new picture.
    const zooms = {dragging: 1.5, moved: 1, closed: 1.5, outside: 2};
    const same = async (a, ratio, what) => {
      const img = await readCanvas(sharp);
      const want = {1: embedded, 1.5: embedded15, 2: embedded2}[ratio][a].pixels;
      const diff = compareDevice(img, want, Math.round(ratio * W));
      check(diff.all === 0, `${a} ${what} ${ratio}: the canvas is the headless screen at scale ${ratio}`,
            diff.all + ' pixels differ' + (diff.first ? ', first at ' + diff.first : ''));
    };
    let ratio = 2;
    for (const [verb, a, b, c] of steps) {
      if (verb === 'move') await sharp.mouse.move(sx + a, sy + b);
      else if (verb === 'down') await sharp.mouse.down({button: c});
      else if (verb === 'up') await sharp.mouse.up({button: c});
      else if (verb === 'keydown') await sharp.keyboard.down(modifiers[a]);
      else if (verb === 'keyup') await sharp.keyboard.up(modifiers[a]);
      if (verb !== 'dump') continue;
      await settle(sharp);
      await same(a, ratio, 'at a ratio of');
      if (zooms[a]) {
        await zoom(ratio = zooms[a]);
        await same(a, ratio, 'zoomed to');
      }
    }
    check(sharpErrors.length === 0, 'no errors on the console at a ratio of 2', sharpErrors.join(' | '));
    await sharp.close();
  }

  // ---------------------------------------------------------------- touch, pen, keyboard
  // A phone-sized page (390 x 844 CSS pixels, three device pixels each, a touch screen),
  // driven by fingers through the DevTools protocol, as Chromium's touch emulation
  // delivers them to the page.
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  const touchServer = await serve(args.bundle);
  const openPhone = async () => {
    const p = await browser.newPage();
    await p.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    // Afresh each time: the arrangement kept at pagehide would carry one step into the next.
    await p.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await p.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(p);
    const rect = await p.evaluate(() => {
      const r = document.getElementById('form1').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    const cdp = await p.createCDPSession();
    // Logical point to page point: the middle of the CSS area showing that logical pixel.
    const at = (x, y) => ({x: rect[0] + (x + 0.5) * rect[2] / W, y: rect[1] + (y + 0.5) * rect[3] / H});
    const touch = async (type, points) => {
      await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map(([x, y, id]) => ({...at(x, y), id}))});
    };
    const css = rect[2] / W;  // CSS pixels per logical pixel
    // The canvas at three device pixels per logical one, read back in logical pixels.
    const read = async () => logical(await readCanvas(p), 3);
    return {page: p, rect, cdp, at, touch, css, read};
  };
  const fingerDrag = async (phone, from, to, steps = 4) => {
    await phone.touch('touchStart', [[from[0], from[1], 0]]);
    for (let i = 1; i <= steps; ++i)
      await phone.touch('touchMove', [[from[0] + Math.round((to[0] - from[0]) * i / steps),
                                       from[1] + Math.round((to[1] - from[1]) * i / steps), 0]]);
    await phone.touch('touchEnd', []);
    await settle(phone.page);
  };
  const tap = async (phone, x, y) => {
    await phone.touch('touchStart', [[x, y, 0]]);
    await phone.touch('touchEnd', []);
    await settle(phone.page);
    await sleep(550);  // no double tap with what follows
  };
  const mouseDrag = async (phone, from, to, steps = 4, pointerType = 'mouse') => {
    const send = (type, x, y, buttons) => phone.cdp.send('Input.dispatchMouseEvent', {
      type, ...phone.at(x, y), button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1, pointerType});
    await send('mouseMoved', from[0], from[1], 0);
    await send('mousePressed', from[0], from[1], 1);
    for (let i = 1; i <= steps; ++i)
      await send('mouseMoved', from[0] + Math.round((to[0] - from[0]) * i / steps),
                 from[1] + Math.round((to[1] - from[1]) * i / steps), 1);
    await send('mouseReleased', to[0], to[1], 0);
    await settle(phone.page);
  };

  {
    const phone = await openPhone();
    const fit = await phone.page.evaluate(() => {
      const c = document.getElementById('form1'), r = c.getBoundingClientRect();
      const meta = document.querySelector('meta[name=viewport]');
      const link = document.querySelector('#hint a').getBoundingClientRect();
      return [r.left, r.right, document.documentElement.scrollWidth, window.innerWidth, c.width, c.height,
              r.width / r.height, meta && meta.content, parseFloat(getComputedStyle(document.getElementById('hint')).fontSize),
              link.right, getComputedStyle(c).touchAction, document.title];
    });
    check(fit[0] >= 0 && fit[1] <= fit[3] && fit[2] <= fit[3] && fit[4] === 3 * W && fit[5] === 3 * H &&
          Math.abs(fit[6] - W / H) < 0.01 && /width=device-width/.test(fit[7]),
          'on a 390-pixel phone the form scales down to the page width, its backing store at three device pixels a logical one; the page does not scroll sideways', JSON.stringify(fit));
    check(fit[8] >= 14 && fit[9] <= fit[3] && fit[10] === 'none' && fit[11] === 'Run-time layout editing',
          'on the phone the hint and its link are readable and on the page, the canvas takes touches itself',
          JSON.stringify(fit.slice(8)));

    // A finger drags Label1 (nothing selected before) and it lands where the mouse's drag lands.
    const from = [26, 136], to = [26 + 60, 136 + 40];
    await fingerDrag(phone, from, to);
    const byFinger = label1Places(await phone.read(), phoneStart);
    await phone.page.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await phone.page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(phone.page);
    await mouseDrag(phone, from, to);
    const byMouse = label1Places(await phone.read(), phoneStart);
    check(byFinger.length === 1 && placesText(byFinger) === placesText(byMouse) && placesText(byFinger) !== '8,128',
          'a finger drags Label1 to where the same drag with the mouse puts it',
          placesText(byFinger) + ' by finger, ' + placesText(byMouse) + ' by mouse');
    await phone.page.close();
  }

  {
    // A pen drag is a mouse drag: the same pixels.
    const pen = await openPhone();
    await mouseDrag(pen, [26, 136], [86, 176], 4, 'pen');
    // Compared at the backing store's own pixels, three to a logical pixel each way.
    const byPen = await readCanvas(pen.page);
    await pen.page.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await pen.page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(pen.page);
    await mouseDrag(pen, [26, 136], [86, 176], 4, 'mouse');
    const byMouse = await readCanvas(pen.page);
    const moved = label1Places(logical(byPen, 3), phoneStart);
    check(compareDevice(byPen, byMouse, 3 * W).all === 0 && moved.length === 1 && placesText(moved) !== '8,128',
          'a pen drag of Label1 leaves the canvas as the same mouse drag does', placesText(moved));
    // A pen hovering over a grab square shows its sizing cursor, as the mouse does.
    if (moved.length === 1) {
      const [sx, sy] = grabSquares(moved[0][0], moved[0][1], LABEL1[2], LABEL1[3])[2];
      await pen.cdp.send('Input.dispatchMouseEvent', {type: 'mouseMoved', ...pen.at(sx + 2, sy + 2), button: 'none',
                                                      buttons: 0, pointerType: 'pen'});
      await settle(pen.page);
      const cursor = await pen.page.evaluate(() => document.getElementById('form1').style.cursor);
      check(cursor === 'nwse-resize', "a pen hovering over Label1's bottom-right square shows the sizing cursor", cursor);
    }
    await pen.page.close();
  }

  {
    // Button1 selected by a tap; a finger 8 CSS pixels right of its bottom-right square
    // resizes it as the mouse does from the square itself.
    const phone = await openPhone();
    await tap(phone, 260, 40);
    const picked = await phone.read();
    const square = [306, 58];  // the bottom-right square's last pixel (216 + 89 + 1, 24 + 33 + 1)
    const beside = [square[0] + Math.ceil(8 / phone.css), square[1]];
    await fingerDrag(phone, beside, [beside[0] + 48, beside[1] + 32]);
    const byFinger = await phone.read();
    await phone.page.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await phone.page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(phone.page);
    await tap(phone, 260, 40);
    const onSquare = [square[0] - 2, square[1] - 2];
    await mouseDrag(phone, onSquare, [onSquare[0] + 48, onSquare[1] + 32]);
    const byMouse = await phone.read();
    check(blackSquares(picked, grabSquares(216, 24, 89, 33)) === 8 && compare(byFinger, picked, []).all > 0 &&
          compare(byFinger, byMouse, []).all === 0,
          'a finger 8 CSS pixels beside Button1\'s bottom-right square resizes it as the mouse does from the square',
          compare(byFinger, byMouse, []).all + ' pixels differ from the mouse\'s resize');
    // The mouse there is on the bare form: a band, and Button1 keeps its size.
    await phone.page.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await phone.page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await settle(phone.page);
    await tap(phone, 260, 40);
    const before = await phone.read();
    const send = (type, x, y, buttons) => phone.cdp.send('Input.dispatchMouseEvent', {
      type, ...phone.at(x, y), button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1});
    await send('mouseMoved', beside[0], beside[1], 0);
    await settle(phone.page);
    const cursor = await phone.page.evaluate(() => document.getElementById('form1').style.cursor);
    check(cursor === 'default', 'the mouse at the same place shows no sizing cursor: its squares are as drawn', cursor);
    await phone.page.close();
    void before;
  }

  {
    // Label1 and Shape1 in a band drawn by a finger on the bare form; a long press on
    // Label1 opens the handle's menu with rows a finger can hit, and taps on "Align" and
    // "Left edges" line Shape1 up with Label1.
    const phone = await openPhone();
    await fingerDrag(phone, [4, 120], [262, 272], 6);
    const banded = await phone.read();
    await sleep(550);
    await phone.touch('touchStart', [[26, 136, 0]]);
    await sleep(700);
    await phone.touch('touchEnd', []);
    await settle(phone.page);
    const menuShown = await phone.read();
    // The menu: the box of the pixels the long press changed.
    let box = [W, H, -1, -1];
    for (let y = 0; y < H; ++y)
      for (let x = 0; x < W; ++x) {
        const i = (y * W + x) * 4;
        if (banded[i] !== menuShown[i] || banded[i + 1] !== menuShown[i + 1] || banded[i + 2] !== menuShown[i + 2])
          box = [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x + 1), Math.max(box[3], y + 1)];
      }
    const rows = 6, rowHeight = (box[3] - box[1] - 6) / rows;
    check(box[2] > box[0] && rowHeight * phone.css >= 32,
          'a long press on the selection opens its menu, with rows at least 32 CSS pixels high for a finger',
          `menu ${box.join(',')}, rows of ${(rowHeight * phone.css).toFixed(1)} CSS pixels`);
    await tap(phone, box[0] + 20, box[1] + 3 + 3 * rowHeight + (rowHeight >> 1));
    const subShown = await phone.read();
    // The submenu: what changed right of the menu's first three quarters, in its top row.
    let subLeft = W, subTop = H;
    for (let y = 0; y < H; ++y)
      for (let x = box[0] + ((box[2] - box[0]) * 3 >> 2); x < W; ++x) {
        const i = (y * W + x) * 4;
        if (subShown[i] !== menuShown[i] || subShown[i + 1] !== menuShown[i + 1]) {
          subLeft = Math.min(subLeft, x);
          subTop = Math.min(subTop, y);
        }
      }
    await tap(phone, Math.max(subLeft, box[2]) + 20, subTop + 3 + (rowHeight >> 1));
    const aligned = await phone.read();
    check(isDark(pixel(banded, 80, 244)) && isDark(pixel(aligned, 8, 244)) && near(pixel(aligned, 80, 244), FACE),
          'a tap on Align > Left edges lines Shape1 up with Label1',
          pixel(aligned, 8, 244).join(',') + ' at 8, ' + pixel(aligned, 80, 244).join(',') + ' at 80');
    await phone.page.close();
  }

  {
    // A second finger in the middle of a drag: nothing moves, no outline is left.
    const phone = await openPhone();
    await tap(phone, 26, 136);
    const before = await phone.read();
    await phone.touch('touchStart', [[26, 136, 0]]);
    await phone.touch('touchMove', [[56, 166, 0]]);
    await phone.touch('touchMove', [[76, 186, 0]]);
    await phone.touch('touchStart', [[76, 186, 0], [300, 300, 1]]);
    await phone.touch('touchMove', [[96, 196, 0], [300, 300, 1]]);
    await phone.touch('touchEnd', []);
    await settle(phone.page);
    const after = await phone.read();
    const places = label1Places(after, phoneStart);
    check(compare(before, after, []).all === 0 && placesText(places) === '8,128',
          'a second finger mid-drag leaves Label1 where it was and nothing drawn on the form',
          compare(before, after, []).all + ' pixels differ; Label1 at ' + placesText(places));
    await phone.page.close();
  }

  {
    // The keyboard leaves the canvas: Tab from the form's last control reaches the page's
    // link, Shift+Tab from there comes back with a visible focus ring.
    const keys = await browser.newPage();
    await keys.goto(touchServer.url + '?reset-layout', {waitUntil: 'load'});
    await keys.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
    await keys.focus('#form1');
    let presses = 0, where = 'form1';
    while (where === 'form1' && presses < 20) {
      await keys.keyboard.press('Tab');
      await settle(keys);
      ++presses;
      where = await keys.evaluate(() => document.activeElement && (document.activeElement.id ||
                                                                   document.activeElement.getAttribute('href')));
    }
    check(where === '?reset-layout' && presses > 2,
          'Tab through the form\'s controls and past the last one reaches the page\'s link', `${where} after ${presses} presses`);
    await keys.keyboard.down('Shift');
    await keys.keyboard.press('Tab');
    await keys.keyboard.up('Shift');
    await settle(keys);
    const ring = await keys.evaluate(() => {
      const c = document.getElementById('form1'), s = getComputedStyle(c);
      return [document.activeElement === c, c.matches(':focus-visible'), s.outlineStyle, s.outlineWidth];
    });
    check(ring[0] && ring[1] && ring[2] === 'solid' && parseFloat(ring[3]) >= 2,
          'Shift+Tab from the link gives the canvas back the focus, with a visible focus ring', JSON.stringify(ring));
    await keys.close();
  }

  // ---------------------------------------------------------------- screen readers
  await checkAccess({browser, url: touchServer.url, check, settle});
  touchServer.close();
} finally {
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
