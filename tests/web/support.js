// support.js -- what the web tests share: where the builds are, the site
// served and Debian's chromium driven by playwright-core, the native game
// run headless, and PNG shots read back.
'use strict';
const fs = require('fs'), os = require('os'), path = require('path'), zlib = require('zlib');
const { spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = path.resolve(process.env.FIZZPOP_BUILD || path.join(ROOT, 'build'));
const WEB = path.resolve(process.env.FIZZPOP_WEB_BUILD || path.join(ROOT, 'build-web'));
const NATIVE = path.join(BUILD, 'fizzpop');
const DATA = path.join(BUILD, 'data');
const SITE = path.join(WEB, 'site');
const NODE_GAME = path.join(WEB, 'node', 'fizzpop.js');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const DATA_FILES = ['zemo.lcr', 'fptitle.lcr', 'fpplay.lcr', 'fp.gsk', 'fp.gso', 'fpsfx.dbk', 'fpsfx.dbo', 'readme.txt'];

const sleep = ms => new Promise(r => setTimeout(r, ms));

function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `fizzpop-${name}-`));
}

// The game headless, natively or under Node, in `folder` with the data
// copied in: { status, out } (standard output and error together).
function runGame(how, folder, args, env = {}) {
  fs.mkdirSync(folder, { recursive: true });
  for (const f of DATA_FILES) if (!fs.existsSync(path.join(folder, f))) fs.copyFileSync(path.join(DATA, f), path.join(folder, f));
  const [exe, pre] = how === 'node' ? [process.execPath, ['--no-experimental-fetch', NODE_GAME]] : [NATIVE, []];
  const r = spawnSync(exe, [...pre, ...args], { cwd: folder, encoding: 'latin1', timeout: 300000,
    env: { PATH: process.env.PATH, TZ: 'UTC', ...env } });
  return { status: r.status, out: (r.stdout || '') + (r.stderr || '') };
}

// A PNG as the headless host writes it (8-bit RGB or paletted, not
// interlaced): { w, h, px } with 0xRRGGBB per pixel.
function readPng(file) {
  const b = fs.readFileSync(file);
  let at = 8, w = 0, h = 0, type = 0, pal = [];
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8), d = b.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') { w = d.readUInt32BE(0); h = d.readUInt32BE(4); type = d[9]; }
    if (kind === 'PLTE') for (let i = 0; i < d.length; i += 3) pal.push(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
    if (kind === 'IDAT') idat.push(d);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), bpp = type === 2 ? 3 : 1, stride = w * bpp;
  const rows = Buffer.alloc(h * stride);
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0, up = y ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y ? rows[(y - 1) * stride + x - bpp] : 0;
      const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
      const pred = [0, a, up, (a + up) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? up : c][f];
      rows[y * stride + x] = (src[x] + pred) & 255;
    }
  }
  const px = new Uint32Array(w * h);
  for (let i = 0; i < w * h; i++)
    px[i] = bpp === 3 ? rows[i * 3] << 16 | rows[i * 3 + 1] << 8 | rows[i * 3 + 2] : pal[rows[i]];
  return { w, h, px };
}

// The share of pixels two pictures of the same size have alike.
function alike(a, b) {
  if (a.w !== b.w || a.h !== b.h) return 0;
  let same = 0;
  for (let i = 0; i < a.px.length; i++) if (a.px[i] === b.px[i]) same++;
  return same / a.px.length;
}

// Debian's chromium, headless, and a page of the site served on a free port.
async function browse({ viewport = { width: 960, height: 780 }, touch = false, query = '' } = {}) {
  const { chromium } = require('playwright-core');
  const { start } = require(path.join(ROOT, 'tools/web/serve.js'));
  const srv = await start(SITE, 0);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
  const context = await browser.newContext({ viewport, hasTouch: touch, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', e => problems.push(e.message));
  const url = `http://127.0.0.1:${srv.port}/${query}`;
  await page.goto(url);
  const close = async () => { await browser.close(); srv.server.close(); };
  return { page, context, browser, url, problems, close };
}

// The canvas as { w, h, px } (0xRRGGBB).
async function canvas(page) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const px = new Array(c.width * c.height);
    for (let i = 0; i < px.length; i++) px[i] = d[i * 4] << 16 | d[i * 4 + 1] << 8 | d[i * 4 + 2];
    return { w: c.width, h: c.height, px };
  });
  return { w: r.w, h: r.h, px: Uint32Array.from(r.px) };
}

// Waits until test(value of fn) holds; the last value otherwise.  A page
// that is navigating meanwhile answers nothing yet.
async function until(fn, test, ms, step = 100) {
  const end = Date.now() + ms;
  let v;
  while (Date.now() < end) {
    try { v = await fn(); } catch (e) { if (!/context was destroyed|navigation/i.test(e.message)) throw e; v = undefined; }
    if (v !== undefined && test(v)) return v;
    await sleep(step);
  }
  throw new Error(`gave up after ${ms} ms waiting; last: ${typeof v === 'object' ? JSON.stringify(v).slice(0, 200) : v}`);
}

// A place of the game's 320x200 screen, in page pixels.
async function at(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return [r.left + (x + 0.5) * r.width / 320, r.top + (y + 0.5) * r.height / 200];
}

// A file of the page's own file system, as a Buffer (null when missing).
async function pageFile(page, file) {
  const b = await page.evaluate(f => { try { return Array.from(window.fizzpop.read(f)); } catch (e) { return null; } }, file);
  return b && Buffer.from(b);
}

module.exports = { ROOT, BUILD, WEB, NATIVE, DATA, SITE, NODE_GAME, DATA_FILES, sleep, tempDir, runGame, readPng,
                   alike, browse, canvas, until, at, pageFile };
