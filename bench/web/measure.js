#!/usr/bin/env node
// measure.js -- the web version's benchmark, in one run (bench/web/run.sh builds and starts it).
// Folded from the measuring kit: each configuration gets its own fresh Chromium launch
// (playwright-core), is brought into the state to measure, warmed up, then measured.  Besides the
// kit's figures it measures the site's first picture (median of five fresh launches), its sound's
// underruns over a minute of play, and prints the ratios against the targets.  The bare page and the
// game's play are measured in several rounds (--rounds), one after the other, and count by their
// medians, so that the machine's changing load does not decide a ratio; the bare page is measured
// under the play's mouse sweep too, which costs every page the browser's input work, listened to or
// not.  Reported per configuration:
//   cpu%   CPU time (utime+stime, all threads) of ALL processes of that Chromium instance, as % of one core
//          (the game's play: over the seconds in which a game ran, the hall of fame between games left out)
//   first  ms from navigation start to the first non-black frame put on a canvas (putImageData), and
//          to the first non-black 320x200 frame (the program's own picture, not DOSBox's text screen)
//   bytes  body bytes the local server sent for the page (cold profile, no compression), and the
//          same files' gzip -6 size for reference
// Usage: node measure.js [--secs 20] [--play-secs 60] [--warm 5] [--rounds 3] [--only a,b] [--reverse] [--game DIR] [--out DIR] [--shots]
//                        [--playwright-mouse]
const fs = require('fs'), path = require('path'), zlib = require('zlib'), { execSync } = require('child_process');
const { chromium } = require('playwright-core');
const { start } = require('./serve.js');
const { build } = require('./build.js');

const arg = (k, d) => { const i = process.argv.indexOf('--' + k); return i < 0 ? d : (process.argv[i + 1] ?? true); };
const SECS = +arg('secs', 20), WARM = +arg('warm', 5), SHOTS = process.argv.includes('--shots');
const PLAY_SECS = +arg('play-secs', 60);
const GAME_VIEW = { width: 960, height: 770 };   // the page's bar below a 960x720 canvas
const GAME = arg('game', process.env.FIZZPOP_WEB || 'site');
const OUT = arg('out', path.join(process.cwd(), 'measure-out'));
const CHROMIUM = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const HZ = +execSync('getconf CLK_TCK');
const sleep = ms => new Promise(r => setTimeout(r, ms));

// ---- configurations: url + how to bring the page into the state to measure ----------------------
// The mouse swept across the canvas, 20 moves a second, the button held, as the browser's own input
// events (Input.dispatchMouseEvent, which page.mouse sends too).  page.mouse.move with a button held
// also runs playwright's drag-and-drop check in the page at every move (a script, listeners added
// and removed): the harness's work, counted against the page.  --playwright-mouse moves that way.
const PLAYWRIGHT_MOUSE = process.argv.includes('--playwright-mouse');
// One step of the sweep along the line y, then 50 ms: back and forth across the canvas.
const sweeper = async page => {
  const cdp = PLAYWRIGHT_MOUSE ? null : await page.context().newCDPSession(page);
  const move = (x, y) => cdp ? cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y, button: 'left', buttons: 1 })
    : page.mouse.move(x, y);
  let x = 100, dx = 24;
  return async y => {
    x += dx; if (x > 860 || x < 100) dx = -dx;
    await move(x, y).catch(() => {}); await sleep(50);
  };
};
// Games one after another: PLAY clicked, the button held (the wave starts) and the mouse swept.  A
// game that the sweep loses ends within a minute; its hall of fame is left with a key and the next
// one starts.  The pointer is captured exactly while a game runs: `playing` says whether one did at
// the last look (once a second), so that the measure counts the seconds of play alone.
const play = async page => {
  const state = { playing: false, games: 0, stop: null };
  let stop = false;
  const step = await sweeper(page);
  const captured = () => page.evaluate(() => !!document.pointerLockElement).catch(() => false);
  const start = async () => {
    await page.mouse.click(...await at(page, 74, 90));
    await sleep(2500);
    const [x, y] = await at(page, 160, 150);
    await page.mouse.move(x, y, { steps: 5 }); await page.mouse.down();
    state.games++;
    return y;
  };
  let y = await start();
  const run = (async () => {
    let looked = performance.now(), away = 0;
    while (!stop) {
      await step(y);
      if (performance.now() - looked < 1000) continue;
      looked = performance.now();
      state.playing = await captured();
      if (state.playing || ++away < 2 || stop) { if (state.playing) away = 0; continue; }
      await page.mouse.up(); await page.keyboard.press('Space'); await sleep(3000);   // the hall of fame, then the title
      if (!stop) y = await start();
      away = 0;
    }
  })();
  state.stop = async () => { stop = true; await run; await page.mouse.up().catch(() => {}); };
  return state;
};
// A place of the game's 320x200 screen, in page pixels.
const at = async (page, x, y) => {
  const r = await page.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height }; });
  return [r.left + (x + 0.5) * r.width / 320, r.top + (y + 0.5) * r.height / 200];
};
// The same sweep on the bare page: what the harness's input costs a page that takes no notice of it.
const sweep = async page => {
  let stop = false;
  const step = await sweeper(page);
  const [, y] = await at(page, 160, 150);
  await page.mouse.move(100, y); await page.mouse.down();
  const run = (async () => { while (!stop) await step(y); })();
  return async () => { stop = true; await run; await page.mouse.up().catch(() => {}); };
};
const titleReady = async page => {                // the logo, then the title's fade-in
  for (let i = 0; i < 100 && !(await page.evaluate(() => window.__probe.first).catch(() => null)); i++) await sleep(100);
  await sleep(9000);
};
const CONFIGS = [
  { name: 'bare', url: '/bare.html', what: 'bare floor: JS putImageData of a paletted 320x200 frame at 18.2 Hz' },
  { name: 'dosbox-auto', url: '/anchor.html?cycles=auto', what: 'anchor: tickloop.com in emulators DOSBox, package default conf (cycles=auto)' },
  { name: 'dosbox-3000', url: '/anchor.html?cycles=3000', what: 'anchor: same, cycles=fixed 3000', extra: true },
  { name: 'jsdos-player', url: '/jsdos.html?cycles=auto', what: 'anchor: same bundle (cycles=auto) in the full js-dos player UI (webgl renderer)', extra: true },
  { name: 'game-title', url: '/game/index.html', view: GAME_VIEW, what: 'the game: title screen idle, its animations included',
    enter: titleReady },
  { name: 'game-play', url: '/game/index.html', view: GAME_VIEW, secs: PLAY_SECS,
    what: `the game: games one after another (PLAY clicked, button held, mouse swept, waves running), with sound (${PLAY_SECS} s; cpu over the seconds of play)`,
    enter: async page => { await titleReady(page); return play(page); } },  { name: 'bare-swept', url: '/bare.html', what: 'the bare page under the same mouse sweep as the play (button held, 20 moves a second), which it takes no notice of',
    enter: sweep },
];
// Measured again in every round, one after another, so that the machine's load moves all of
// them alike; their figure is the median of the rounds.
const REPEATED = new Set(['bare', 'game-play', 'bare-swept']);
const ROUNDS = Math.max(1, +arg('rounds', 3));

// ---- page-side probe (init script): first non-black frame, frame count, audio contexts ------------
const PROBE = () => {
  const P = window.__probe = { frames: 0, first: null, first320: null, audio: [] };
  const seen = (w, h, d, step) => {           // a frame handed to a canvas: 2D putImageData or WebGL texImage2D
    P.frames++;
    if (P.first320 || !d) return;
    let lit = false;
    for (let i = 0; i < d.length; i += step * 97) if (d[i] | d[i + 1] | d[i + 2]) { lit = true; break; }
    if (!lit) return;
    const t = performance.now();             // ms since navigation start (the document's time origin)
    if (!P.first) P.first = { t, w, h };
    if (w === 320 && h === 200) P.first320 = { t };
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img, ...rest) {
    seen(img.width, img.height, img.data, 4); return put.call(this, img, ...rest); };
  const tex = WebGLRenderingContext.prototype.texImage2D;
  WebGLRenderingContext.prototype.texImage2D = function (...a) {
    if (a.length === 9 && a[3] > 1) seen(a[3], a[4], a[8], a[6] === this.RGB ? 3 : 4); return tex.apply(this, a); };
  const AC = window.AudioContext;
  if (AC) window.AudioContext = class extends AC { constructor(...a) { super(...a); P.audio.push(this); } };
};

// ---- CPU accounting from /proc ----------------------------------------------------------------------
function procs() {
  const all = {};
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = fs.readFileSync(`/proc/${d}/stat`, 'utf8'), f = st.slice(st.lastIndexOf(')') + 2).split(' ');
      all[d] = { ppid: +f[1], ticks: +f[11] + +f[12], cmd: fs.readFileSync(`/proc/${d}/cmdline`, 'utf8').split(/[\0 ]/) };  // Chromium rewrites its argv: split on spaces too
    } catch {}
  }
  return all;
}
function chromeCpu(rootPid, profileDir) {   // the browser's process tree + anything naming its profile dir
  const all = procs(), kids = {}, pick = new Set();
  for (const [p, v] of Object.entries(all)) (kids[v.ppid] = kids[v.ppid] || []).push(p);
  const q = [String(rootPid)];
  while (q.length) { const p = q.shift(); if (all[p]) { pick.add(p); q.push(...(kids[p] || [])); } }
  if (profileDir) for (const [p, v] of Object.entries(all)) if (v.cmd.some(a => a.includes(profileDir))) pick.add(p);
  const out = {};
  for (const p of pick) {
    const c = all[p].cmd, type = (c.find(a => a.startsWith('--type=')) || '--type=browser').slice(7);
    const sub = c.find(a => a.startsWith('--utility-sub-type='));
    out[p] = { ticks: all[p].ticks, type: type + (sub ? ':' + sub.split('=')[1].split('.').pop() : ''), threads: {} };
    try { for (const t of fs.readdirSync(`/proc/${p}/task`)) {            // per thread, for the breakdown
      const st = fs.readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8'), f = st.slice(st.lastIndexOf(')') + 2).split(' ');
      out[p].threads[t] = { name: st.slice(st.indexOf('(') + 1, st.lastIndexOf(')')), ticks: +f[11] + +f[12] }; } } catch {}
  }
  return out;
}
function sysTicks() {
  const f = fs.readFileSync('/proc/stat', 'utf8').split('\n')[0].split(/\s+/).slice(1).map(Number);
  return { busy: f[0] + f[1] + f[2] + f[5] + f[6] + f[7], all: f.slice(0, 8).reduce((a, b) => a + b, 0) };
}

// The machine's load average (1 minute) beside each figure: the benchmark shares the machine.
const loadNow = () => +require('os').loadavg()[0].toFixed(2);

const gzCache = {};
const gz = file => gzCache[file] ??= zlib.gzipSync(fs.readFileSync(file), { level: 6 }).length;

async function measureOne(cfg, srv) {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
  // playwright-core spawns the browser as a child of this node process (one browser at a time here)
  const rootPid = Object.entries(procs()).find(([p, v]) => v.ppid === process.pid && v.cmd[0].includes('chrom'))?.[0];
  if (!rootPid) throw new Error('cannot find the Chromium browser process');
  const profileDir = (procs()[rootPid]?.cmd.find(a => a.startsWith('--user-data-dir=')) || '').split('=')[1];
  const page = await browser.newPage({ viewport: cfg.view || { width: 960, height: 720 } });
  const notes = [];
  page.on('pageerror', e => notes.push('pageerror: ' + e.message));
  page.on('console', m => { if (notes.length < 6 && /fail|error/i.test(m.text()) && !/LOG_|favicon|Failed to load resource/.test(m.text())) notes.push(m.text().slice(0, 160)); });
  const sizes = [];                          // cross-check: the browser's own count (body + headers)
  page.on('response', r => sizes.push(r.request().sizes().then(z => z.responseBodySize + z.responseHeadersSize).catch(() => 0)));
  await page.addInitScript(PROBE);
  const logFrom = srv.log.length;
  await page.goto(`http://127.0.0.1:${srv.port}${cfg.url}`, { waitUntil: 'commit' });
  const game = cfg.enter ? await cfg.enter(page) : null;
  await sleep(WARM * 1000);
  // --- measured window ---
  const f0 = await page.evaluate(() => window.__probe.frames);
  fs.mkdirSync(OUT, { recursive: true });
  const sound0 = await page.evaluate(() => window.fizzpop?.sound?.() || null).catch(() => null);
  const c0 = chromeCpu(rootPid, profileDir), s0 = sysTicks(), n0 = process.cpuUsage(), t0 = performance.now();
  const secs = cfg.secs || SECS;
  // While games run: the seconds of play alone, each from one look to the next with a game at both.
  const ticks = c => Object.values(c).reduce((t, v) => t + v.ticks, 0);
  let playTicks = 0, playMs = 0;
  if (SHOTS) for (let i = 1; i <= secs / 5; i++) { await sleep(5000); await page.screenshot({ path: path.join(OUT, `${cfg.name}-${i * 5}s.png`) }); }
  else if (game && game.stop) {
    let was = game.playing, at0 = t0, k0 = ticks(c0);
    while (performance.now() - t0 < secs * 1000) {
      await sleep(Math.min(1000, secs * 1000 - (performance.now() - t0)));
      const now = performance.now(), k = ticks(chromeCpu(rootPid, profileDir));
      if (was && game.playing) { playTicks += k - k0; playMs += now - at0; }
      was = game.playing; at0 = now; k0 = k;
    }
  } else await sleep(secs * 1000);                                   // --shots perturbs the figures: checking only
  const c1 = chromeCpu(rootPid, profileDir), s1 = sysTicks(), n1 = process.cpuUsage(n0), t1 = performance.now();
  const f1 = await page.evaluate(() => window.__probe.frames);
  const sound1 = await page.evaluate(() => window.fizzpop?.sound?.() || null).catch(() => null);
  const canvasBox = await page.evaluate(() => { const c = document.getElementById('screen'); const b = c && c.getBoundingClientRect();
    return b ? `${Math.round(b.width)}x${Math.round(b.height)}` : null; }).catch(() => null);
  // ---------------------
  if (game) await (game.stop || game)();
  const wall = (t1 - t0) / 1000, pct = ticks => 100 * ticks / HZ / wall;
  let tot = 0; const byType = {};
  for (const [p, v] of Object.entries(c1)) { const d = v.ticks - (c0[p]?.ticks ?? 0); tot += d; byType[v.type] = (byType[v.type] || 0) + d; }
  for (const k in byType) byType[k] = +pct(byType[k]).toFixed(1);
  const byThread = {};
  for (const [p, v] of Object.entries(c1)) for (const [t, th] of Object.entries(v.threads)) {
    const k = `${v.type}/${th.name}`; byThread[k] = (byThread[k] || 0) + th.ticks - (c0[p]?.threads[t]?.ticks ?? 0); }
  const topThreads = Object.entries(byThread).sort((a, b) => b[1] - a[1]).slice(0, 5).map(([k, d]) => `${k} ${pct(d).toFixed(1)}`);
  const info = await page.evaluate(() => ({ first: window.__probe.first, first320: window.__probe.first320,
    audio: window.__probe.audio.map(a => `${a.state}@${a.sampleRate}`).join(' ') || 'none' }));
  if (/^\/(anchor|jsdos)/.test(cfg.url)) info.cpuMax = await page.evaluate(() => window.ci?.asyncifyStats().then(s => s.cpuMetrics?.cpuMax)).catch(() => null);
  fs.mkdirSync(OUT, { recursive: true });
  await page.screenshot({ path: path.join(OUT, cfg.name + '.png') });
  const pwBytes = (await Promise.all(sizes)).reduce((a, b) => a + b, 0);
  await browser.close();
  const served = srv.log.slice(logFrom).filter(r => r.status === 200);
  const other = pct((s1.busy - s0.busy)) - pct(tot) - 100 * (n1.user + n1.system) / 1e6 / wall;
  // A game's page counts its seconds of play; the whole window stays beside them.
  const inPlay = playMs > 0 ? { cpu: +(100 * playTicks / HZ / (playMs / 1000)).toFixed(1), secs: +(playMs / 1000).toFixed(1),
                                games: game.games } : null;
  return { name: cfg.name, what: cfg.what, cpu: inPlay ? inPlay.cpu : +pct(tot).toFixed(1), cpuWindow: +pct(tot).toFixed(1), inPlay, load: loadNow(), byType, topThreads, wall: +wall.toFixed(2),
    fps: +((f1 - f0) / wall).toFixed(1),
    firstMs: info.first ? Math.round(info.first.t) : null, firstSize: info.first ? `${info.first.w}x${info.first.h}` : null,
    first320Ms: info.first320 ? Math.round(info.first320.t) : null,
    bytes: served.reduce((a, r) => a + r.bytes, 0), pwBytes, gzBytes: served.reduce((a, r) => a + gz(r.file), 0),
    files: served.map(r => `${r.url} ${r.bytes}`), gzFiles: served.map(r => [r.url, gz(r.file)]), audio: info.audio, cpuMax: info.cpuMax,
    nodeCpu: +(100 * (n1.user + n1.system) / 1e6 / wall).toFixed(1), otherLoad: +other.toFixed(1),
    procs: Object.keys(c1).length, notes, canvasBox,
    sound: sound1 && { underruns: sound1.underruns - (sound0?.underruns || 0), buffers: sound1.buffers - (sound0?.buffers || 0), state: sound1.state } };
}


// From navigation to the first picture of the logo (the first non-black frame on the canvas),
// each time in a fresh Chromium with a fresh profile.
async function firstPicture(srv, n = 5) {
  const times = [];
  for (let i = 0; i < n; i++) {
    const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true,
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
    const page = await browser.newPage({ viewport: GAME_VIEW });
    await page.addInitScript(PROBE);
    await page.goto(`http://127.0.0.1:${srv.port}/game/index.html`, { waitUntil: 'commit' });
    let t = null;
    for (let k = 0; k < 100 && t === null; k++) { await sleep(50); t = await page.evaluate(() => window.__probe.first?.t ?? null); }
    times.push(t === null ? Infinity : Math.round(t));
    await browser.close();
  }
  const sorted = [...times].sort((a, b) => a - b);
  return { times, median: sorted[Math.floor(sorted.length / 2)], load: loadNow() };
}

// What ASYNCIFY costs the game: a 100000-tick headless run of the self-playing title screen
// under Node (the data on Emscripten's file system, as in the page), built as the site is
// (ASYNCIFY) and without; the best of three each.
function asyncifyCost() {
  const plain = process.env.FIZZPOP_BENCH_PLAIN, instrumented = process.env.FIZZPOP_BENCH_ASYNCIFY;
  if (!plain || !instrumented || !fs.existsSync(plain) || !fs.existsSync(instrumented)) return null;
  const run = js => {
    const t0 = process.hrtime.bigint();
    execSync(`node --no-experimental-fetch ${js}`, { stdio: 'ignore', env: { PATH: process.env.PATH, TZ: 'UTC',
      FIZZPOP_HOST: 'headless', FIZZPOP_DATA: '/data', FIZZPOP_HOME: '/tmp', FIZZPOP_EPOCH: '946728000' } });
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  const best = js => Math.min(run(js), run(js), run(js));
  const a = best(plain), b = best(instrumented);
  const wasm = js => fs.statSync(js.replace(/\.js$/, '.wasm')).size;
  return { plainMs: Math.round(a), asyncifyMs: Math.round(b), slower: +(b / a).toFixed(2),
           plainWasm: wasm(plain), asyncifyWasm: wasm(instrumented) };
}

(async () => {
  if (!fs.existsSync(path.join(__dirname, 'build', 'tickloop-auto.jsdos'))) await build();
  const only = arg('only', null)?.split(',');
  const configs = CONFIGS.filter(c => only ? only.includes(c.name) : !c.extra);
  if (process.argv.includes('--reverse')) configs.reverse();
  if (!fs.existsSync(path.join(GAME, 'index.html'))) {
    console.log(`no game build in ${GAME} (--game DIR): game configurations skipped`);
    for (let i = configs.length - 1; i >= 0; i--) if (configs[i].url.startsWith('/game/')) configs.splice(i, 1);
  }
  const srv = await start(GAME);
  const meta = { date: new Date().toISOString(), chromium: execSync(`${CHROMIUM} --version`).toString().trim(),
    emulators: require('emulators/package.json').version, playwright: require('playwright-core/package.json').version,
    cores: require('os').cpus().length, loadavg: require('os').loadavg().map(x => +x.toFixed(2)), warm: WARM, secs: SECS, playSecs: PLAY_SECS,
    mouse: PLAYWRIGHT_MOUSE ? 'playwright' : 'input events' };
  console.log(JSON.stringify(meta));
  const runs = {};                              // every measurement of a configuration, by name
  const rounds = configs.some(c => REPEATED.has(c.name)) ? ROUNDS : 1;
  for (let round = 1; round <= rounds; round++) for (const cfg of configs) {
    if (round > 1 && !REPEATED.has(cfg.name)) continue;
    const r = await measureOne(cfg, srv); (runs[r.name] = runs[r.name] || []).push(r);
    if (rounds > 1) console.log(`-- round ${round} of ${rounds}`);
    console.log(`${r.name.padEnd(12)} cpu ${String(r.cpu).padStart(5)}%  load ${r.load}  fps ${String(r.fps).padStart(5)}  first ${r.firstMs} ms (${r.firstSize}; 320x200 at ${r.first320Ms} ms)` +
      `  bytes ${r.bytes} (browser ${r.pwBytes}, gz ${r.gzBytes})  other load ${r.otherLoad}%  node ${r.nodeCpu}%  audio ${r.audio}` + (r.cpuMax ? `  cycles ${r.cpuMax}` : '') +
      (r.canvasBox ? `  canvas ${r.canvasBox}` : '') + (r.sound ? `  sound: ${r.sound.buffers} buffers, ${r.sound.underruns} underruns` : '') +
      (r.inPlay ? `\n             in play ${r.inPlay.secs} s of ${r.wall} s (${r.inPlay.games} games): cpu ${r.inPlay.cpu}% then, ${r.cpuWindow}% over the whole window` : '') +
      `\n             by process: ${JSON.stringify(r.byType)}\n             top threads: ${r.topThreads.join(', ')}` + (r.notes.length ? `\n             notes: ${r.notes.join(' | ')}` : ''));
  }
  // A configuration measured in several rounds counts by its median round (the sound's
  // underruns by all of them).
  const res = Object.values(runs).map(list => {
    const sorted = [...list].sort((a, b) => a.cpu - b.cpu), mid = sorted[Math.floor((sorted.length - 1) / 2)];
    if (list.length === 1) return mid;
    const sound = list.every(r => r.sound) && { underruns: list.reduce((t, r) => t + r.sound.underruns, 0),
      buffers: list.reduce((t, r) => t + r.sound.buffers, 0), state: mid.sound.state };
    console.log(`${mid.name.padEnd(12)} median cpu ${mid.cpu}% of ${list.map(r => r.cpu).join(', ')}% (loads ${list.map(r => r.load).join(', ')})`);
    return { ...mid, rounds: list.map(r => r.cpu), sound: sound || mid.sound };
  });
  let first = null;
  if (fs.existsSync(path.join(GAME, 'index.html')) && (!only || only.includes('first'))) {
    first = await firstPicture(srv);
    console.log(`first picture of the logo: median ${first.median} ms of ${first.times.join(', ')} ms (fresh Chromium each)  load ${first.load}`);
  }
  srv.server.close();
  const cost = asyncifyCost();
  if (cost) console.log(`ASYNCIFY under Node (100000 ticks headless): ${cost.plainMs} ms plain, ${cost.asyncifyMs} ms instrumented (x${cost.slower});` +
    ` wasm ${cost.plainWasm} bytes plain, ${cost.asyncifyWasm} instrumented`);
  const get = n => res.find(r => r.name === n)?.cpu;
  const ratio = (a, b) => get(a) && get(b) ? +(get(a) / get(b)).toFixed(2) : null;
  const ratios = { 'game-title/dosbox-auto': ratio('game-title', 'dosbox-auto'), 'game-play/dosbox-auto': ratio('game-play', 'dosbox-auto'),
    'game-title/bare': ratio('game-title', 'bare'), 'game-play/bare': ratio('game-play', 'bare'), 'dosbox-auto/bare': ratio('dosbox-auto', 'bare'),
    'dosbox-3000/dosbox-auto': ratio('dosbox-3000', 'dosbox-auto'), 'jsdos-player/dosbox-auto': ratio('jsdos-player', 'dosbox-auto'),
    'game-title/jsdos-player': ratio('game-title', 'jsdos-player'), 'game-play/jsdos-player': ratio('game-play', 'jsdos-player'),
    'game-play/bare-swept': ratio('game-play', 'bare-swept'), 'bare-swept/dosbox-auto': ratio('bare-swept', 'dosbox-auto') };
  console.log('ratios (cpu):', JSON.stringify(ratios));
  // The targets, each with its figure of this run.
  const game = res.find(r => r.name === 'game-title') || res.find(r => r.name === 'game-play');
  const dosbox = res.find(r => r.name === 'dosbox-auto');
  // The emulator alone: what the DOSBox page pulls but its own page and the program's bundle.
  const emulatorGz = dosbox && dosbox.gzFiles.filter(([u]) => !/anchor\.html|\.jsdos/.test(u)).reduce((t, [, n]) => t + n, 0);
  const play = res.find(r => r.name === 'game-play');
  const line = (what, value, target, ok) => console.log(`  ${ok === null ? '  ' : ok ? 'ok' : 'NO'}  ${what}: ${value} (target ${target})`);
  console.log('targets:');
  line('playing, CPU against the DOSBox page', ratios['game-play/dosbox-auto'], 'at most 0.1', ratios['game-play/dosbox-auto'] === null ? null : ratios['game-play/dosbox-auto'] <= 0.1);
  line('playing, CPU against the bare page', ratios['game-play/bare'], 'at most 1.5', ratios['game-play/bare'] === null ? null : ratios['game-play/bare'] <= 1.5);
  // Beside the targets: the sweep costs every page; the bare page under it is the floor of a page that is played.
  if (ratios['game-play/bare-swept'] !== null) line('playing, CPU against the bare page under the same sweep (beside the targets)', ratios['game-play/bare-swept'], 'at most 1.5', null);
  if (ratios['bare-swept/dosbox-auto'] !== null) line('the bare page under the sweep, CPU against the DOSBox page (beside the targets)', ratios['bare-swept/dosbox-auto'], 'a played page costs at least this', null);
  line('idle title, CPU against the bare page', ratios['game-title/bare'], 'at most 0.5', ratios['game-title/bare'] === null ? null : ratios['game-title/bare'] <= 0.5);
  if (game) line('everything the page loads, gzip', `${game.gzBytes} bytes (${game.files.join(', ')})`, 'under 564 KB (577536 bytes), the emulator alone', game.gzBytes < 577536);
  if (dosbox) line('the emulator alone in this run, gzip', `${emulatorGz} bytes`, 'the reference above', null);
  if (first) line('first picture of the logo, median of 5', `${first.median} ms`, 'under 500 ms', first.median < 500);
  if (play && play.sound) line(`underruns in ${(play.rounds || [0]).length} x ${PLAY_SECS} s of play with sound`, `${play.sound.underruns} (${play.sound.buffers} buffers)`, '0', play.sound.underruns === 0);
  fs.mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, `run-${meta.date.replace(/[:.]/g, '-')}.json`);
  fs.writeFileSync(file, JSON.stringify({ meta, results: res, ratios, first, asyncify: cost }, null, 2));
  console.log('wrote', file);
})().catch(e => { console.error('FAILED', e); process.exit(1); });
