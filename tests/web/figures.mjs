// Figures of the demo in the browser, each against its goal where it has one:
//   - bundle size: Project1.wasm, Project1.js and the faces, raw and gzip (.wasm goal
//     at most 450 KiB raw);
//   - navigation to the first frame on the canvas against the floor page's, cold and
//     warm, as ratios of the medians of RUNS alternating rounds (at least 7; goals 2 and
//     1.5), and the cold load's timeline with the program's run phase by phase;
//   - handling one pointer move during a drag of Label1 (dispatch, paint, upload);
//   - the WebAssembly heap (linear memory) after the drag;
//   - script time over 5 s idle (goal 0 ms), from the browser's own counters.
//   node figures.mjs --bundle DIR [--runs N]
// Exits non-zero when a goal is missed.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {launchBrowser, serve, settle} from './harness.mjs';

const args = {runs: '15'};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!args.bundle) throw new Error('missing --bundle');
const runs = Math.max(7, Number(args.runs));
const median = xs => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const kb = n => (n / 1024).toFixed(1) + ' KiB';
let missed = 0;
function figure(name, value, goal, ok) {
  console.log(`${name}: ${value}${goal ? `  (goal ${goal}: ${ok ? 'met' : 'MISSED'})` : ''}`);
  if (goal && !ok) ++missed;
}

// The faces are fetched beside the code before the program starts: part of the download.
const faces = fs.readdirSync(args.bundle).filter(f => f.endsWith('.ttf')).sort();
// The faces the page fetches at its start (index.html); the whole faces come later, if
// a field is given a character the cut ones lack.
const startFaces = ['FormSans.ttf', 'FormSansMetric.ttf'];
for (const file of ['Project1.wasm', 'Project1.js', ...faces]) {
  const data = fs.readFileSync(path.join(args.bundle, file));
  const gz = zlib.gzipSync(data, {level: 9}).length;
  const raw = data.length;
  figure(`${file} size`, `${kb(raw)} raw, ${kb(gz)} gzip`, file.endsWith('.wasm') ? 'at most 450 KiB raw' : '',
         raw <= 450 * 1024);
}

// The first frame as a user meets it, against the floor page (bench/floor/floor.html:
// one canvas of the form's size filled by a short script) on the same server: both
// pages alternate, which one goes first alternating too, so a busy machine's drift
// falls on both. Cold: the browser's cache is off for the load (nothing fetched or
// compiled before is used). Warm: a second load of the same page with the cache on (the
// code and the faces from the HTTP cache, compiled code from the code cache); the
// server lets the browser keep what it fetched, as a configured static server would.
const floorPage = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'bench', 'floor', 'floor.html');
const server = await serve(args.bundle, {}, {beside: {'floor.html': floorPage}, maxAge: 3600});
const browser = await launchBrowser();
try {
  const pages = {program: server.url, floor: server.url + 'floor.html'};
  // One load in a fresh tab: navigation start to the first frame put on the canvas, and
  // for the program the moments on the way there.
  async function load(url, cached) {
    const page = await browser.newPage();
    await page.setCacheEnabled(cached);
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => window.tkFirstFrame > 0, {timeout: 15000});
    const times = await page.evaluate(() => {
      const t = {first: window.tkFirstFrame, start: window.tkProgramStart};
      for (const e of performance.getEntriesByType('resource')) t[e.name.replace(/.*\//, '')] = e.responseEnd;
      for (const e of performance.getEntriesByType('mark')) t[e.name] = e.startTime;
      return t;
    });
    await page.close();
    return times;
  }
  // What the first loads of a fresh browser cost (its own start-up) is neither page's.
  for (const url of Object.values(pages)) { await load(url, true); await load(url, true); }
  const cold = {program: [], floor: []}, warm = {program: [], floor: []}, timelines = [];
  for (let i = 0; i < runs; ++i) {
    const order = i % 2 === 0 ? ['program', 'floor'] : ['floor', 'program'];
    for (const which of order) {
      const times = await load(pages[which], false);
      cold[which].push(times.first);
      if (which === 'program') timelines.push(times);
    }
    for (const which of order) warm[which].push((await load(pages[which], true)).first);
  }
  const list = xs => xs.map(t => t.toFixed(0)).join(', ');
  for (const [name, set, goal] of [['cold', cold, 2], ['warm', warm, 1.5]]) {
    const ratio = median(set.program) / median(set.floor);
    figure(`first frame, ${name}`, `${median(set.program).toFixed(1)} ms against the floor page's ${
           median(set.floor).toFixed(1)} ms, ratio ${ratio.toFixed(2)} (medians of ${runs} alternating rounds; ` +
           `page ${list(set.program)}; floor ${list(set.floor)})`, `ratio at most ${goal}`, ratio <= goal);
  }
  // The cold program's way to its first frame, each moment a median from navigation.
  const moment = key => {
    const xs = timelines.map(t => t[key]).filter(x => x > 0);
    return xs.length ? median(xs).toFixed(1) + ' ms' : 'not seen';
  };
  console.log(`  cold timeline (medians from navigation): Project1.js ${moment('Project1.js')}, ` +
              `faces ${startFaces.map(moment).join(' and ')}, ` +
              `Project1.wasm ${moment('Project1.wasm')} downloaded; code compiled ${moment('tk-code-compiled')}, ` +
              `instantiated ${moment('tk-code-instantiated')}; program started ${moment('start')}; ` +
              `first frame ${moment('first')}`);
  // The program's own run, phase by phase (the marks Project1Web.cpp sets), each the
  // median of its own length.
  const phase = (from, to) => {
    const xs = timelines.map(t => t[to] - t[from]).filter(x => x >= 0);
    return xs.length ? median(xs).toFixed(1) + ' ms' : 'not seen';
  };
  console.log(`  the program's run (medians): classes registered ${phase('start', 'tk-classes-registered')}, ` +
              `form read ${phase('tk-classes-registered', 'tk-form-read')}, kept arrangement applied ${
              phase('tk-form-read', 'tk-arrangement-applied')}, shown, painted and put ${
              phase('tk-arrangement-applied', 'first')}`);

  const page = await browser.newPage();
  await page.goto(server.url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.tkFrames > 0, {timeout: 15000});
  const [ox, oy] = await page.evaluate(() => {
    const r = document.getElementById('form1').getBoundingClientRect();
    return [r.left, r.top];
  });
  // Pick Label1 and drag it about: every move is one pump of its own.
  await page.mouse.move(ox + 26, oy + 136);
  await page.mouse.down();
  await settle(page);
  const moves = [];
  for (let i = 1; i <= 60; ++i) {
    await page.mouse.move(ox + 26 + (i % 30) * 3, oy + 136 + (i % 20) * 2);
    await settle(page);
    moves.push(await page.evaluate(() => window.tkPumpMs));
  }
  await page.mouse.up();
  await settle(page);
  figure('one pointer move during a drag', `${median(moves).toFixed(3)} ms median, ` +
         `${Math.max(...moves).toFixed(3)} ms worst of ${moves.length} (timer resolution ~0.1 ms)`);
  const heap = await page.evaluate(() => HEAP8.length);
  figure('wasm heap (linear memory)', `${(heap / 1048576).toFixed(1)} MiB`);

  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const metric = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics
                                                  .map(m => [m.name, m.value]));
  const before = await metric();
  await new Promise(r => setTimeout(r, 5000));
  const after = await metric();
  const script = (after.ScriptDuration - before.ScriptDuration) * 1000;
  const frames = await page.evaluate(() => window.tkFrames);
  figure('script time over 5 s idle', `${script.toFixed(2)} ms (task time ${
         ((after.TaskDuration - before.TaskDuration) * 1000).toFixed(2)} ms, ${frames} uploads in all)`,
         '0 ms', script < 0.5);
} finally {
  await browser.close();
  server.close();
}
process.exit(missed === 0 ? 0 : 1);
