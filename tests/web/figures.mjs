// Figures of the demo in the browser, each against its goal where it has one:
//   - bundle size: Project1.wasm, Project1.js and the two faces, raw and gzip (.wasm goal
//     < 1.5 MB raw);
//   - navigation to the first frame on the canvas (goal 300 ms; median of RUNS loads),
//     and the part of it from the program's start (code compiled, faces fetched) on;
//   - handling one pointer move during a drag of Label1 (dispatch, paint, upload);
//   - the WebAssembly heap (linear memory) after the drag;
//   - script time over 5 s idle (goal 0 ms), from the browser's own counters.
//   node figures.mjs --bundle DIR [--runs N]
// Exits non-zero when a goal is missed.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {launchBrowser, serve, settle} from './harness.mjs';

const args = {runs: '5'};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!args.bundle) throw new Error('missing --bundle');
const runs = Math.max(1, Number(args.runs));
const median = xs => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const kb = n => (n / 1024).toFixed(1) + ' KiB';
let missed = 0;
function figure(name, value, goal, ok) {
  console.log(`${name}: ${value}${goal ? `  (goal ${goal}: ${ok ? 'met' : 'MISSED'})` : ''}`);
  if (goal && !ok) ++missed;
}

// The faces are fetched beside the code before the program starts: part of the download.
for (const file of ['Project1.wasm', 'Project1.js', 'DejaVuSans.ttf', 'LiberationSans-Regular.ttf']) {
  const data = fs.readFileSync(path.join(args.bundle, file));
  const gz = zlib.gzipSync(data, {level: 9}).length;
  const raw = data.length;
  figure(`${file} size`, `${kb(raw)} raw, ${kb(gz)} gzip`, file.endsWith('.wasm') ? 'under 1.5 MB raw' : '',
         raw < 1.5e6);
}

const server = await serve(args.bundle);
const browser = await launchBrowser();
try {
  const firsts = [], starts = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(server.url, {waitUntil: 'load'});
    await page.waitForFunction(() => window.tkFirstFrame > 0, {timeout: 15000});
    firsts.push(await page.evaluate(() => window.tkFirstFrame));
    starts.push(await page.evaluate(() => window.tkFirstFrame - window.tkProgramStart));
    await context.close();
  }
  figure('navigation to first frame', `${median(firsts).toFixed(1)} ms median of ${runs} (` +
         firsts.map(t => t.toFixed(0)).join(', ') + ')', '300 ms', median(firsts) <= 300);
  figure('  of which the program, from its start to the first frame', `${median(starts).toFixed(1)} ms median`);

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
