// What the browser test and the figures share: a static server for the bundle, the
// Debian browser under puppeteer-core, and reading the page back.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ttf': 'font/ttf'};

// Serves DIR on a free port of 127.0.0.1; resolves to {url, close}. Replace maps a file
// name to the bytes served instead of the file's, or to null for a 404. Options: beside
// maps a file name to a file outside DIR served as if it lay there; maxAge lets the
// browser keep what it fetched that many seconds, as a static server configured for its
// users would (by default nothing is kept, so every load is a first one).
export function serve(dir, replace = {}, {beside = {}, maxAge = 0} = {}) {
  const root = path.resolve(dir);
  const caching = maxAge > 0 ? `public, max-age=${maxAge}` : 'no-store';
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const file = path.basename(name) in beside ? path.resolve(beside[path.basename(name)])
                                               : path.join(root, path.normalize(name));
    if (path.basename(file) in replace) {
      const body = replace[path.basename(file)];
      if (body === null) res.writeHead(404).end();
      else res.writeHead(200, {'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store'}).end(body);
      return;
    }
    const inside = file.startsWith(root + path.sep) || Object.values(beside).some(b => path.resolve(b) === file);
    if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': caching});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => server.close(),
  })));
}

export const BROWSER = process.env.CHROMIUM || '/usr/bin/chromium';

// Headless Chromium with a fresh profile; nothing downloads a browser.
export async function launchBrowser() {
  if (!fs.existsSync(BROWSER)) throw new Error(`no browser at ${BROWSER} (apt-get install chromium)`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tk-web-'));
  const browser = await puppeteer.launch({
    executablePath: BROWSER,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--window-size=900,600'],
    defaultViewport: {width: 900, height: 600, deviceScaleFactor: 1},
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Waits until the page has handled the input sent so far and painted it.
export async function settle(page) {
  await page.waitForFunction(() => !window.tkBusy || !window.tkBusy(), {timeout: 5000});
  await page.evaluate(() => new Promise(r => setTimeout(r, 0)));
  await page.waitForFunction(() => !window.tkBusy || !window.tkBusy(), {timeout: 5000});
}

// The canvas's pixels as RGBA bytes.
export async function readCanvas(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('form1');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

// Decodes the browser's own screenshots (8-bit RGB or RGBA, not interlaced) to
// {width, height, rgba}.
export function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), type = png.toString('ascii', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('unsupported PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, rgba = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) rgba[(y * width + x) * 4 + k] = line[x * channels + k];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return {width, height, rgba};
}
