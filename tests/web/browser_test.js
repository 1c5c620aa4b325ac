// browser_test.js -- the site in a real browser (Debian's chromium, driven by
// playwright-core), served from a local server as any static server would.
// One player's visit, step by step: the logo and the title; a click and the
// mouse play a wave; the hall of fame takes a name typed on a French
// layout; the game ends and its recording is downloaded; after a reload
// the settings and the entry are still there; the downloaded recording
// plays back natively with the same debug log and files.  Then a finger
// plays on a touch screen, and a recording made natively plays on the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs'), path = require('path');
const S = require('./support.js');

// The native game's pictures of the logo and the title, for comparison.
let shots;
test.before(() => {
  const dir = S.tempDir('shots');
  const r = S.runGame('native', dir, [], {
    FIZZPOP_SCRIPT: writeScript(dir, 'wait 20\nshot logo\nwait 130\nshot title\nkey g\nwait 40\nshot extended\nquit\n'),
    FIZZPOP_SHOTS: dir,
  });
  assert.strictEqual(r.status, 0, r.out);
  shots = {};
  for (const s of ['logo', 'title', 'extended']) shots[s] = S.readPng(path.join(dir, s + '.png'));
});

function writeScript(dir, text) {
  const f = path.join(dir, 'input.script');
  fs.writeFileSync(f, text);
  return f;
}

// The columns of the play field's lower part (where the buckets are) in
// which two pictures differ: the buckets moved when there are some on
// both sides.
function bucketsMoved(a, b) {
  let left = 0, right = 0;
  for (let y = 150; y < 190; y++) {
    for (let x = 0; x < 320; x++) {
      if (a.px[y * 320 + x] === b.px[y * 320 + x]) continue;
      if (x < 120) left++;
      else if (x >= 200) right++;
    }
  }
  return left > 20 && right > 20;
}

// Keys as a French (AZERTY) keyboard sends them: the place and the
// character it types there.
const AZERTY = { A: ['KeyQ', 'A', true], m: ['Semicolon', 'm'], a: ['KeyQ', 'a'], z: ['KeyW', 'z'] };
async function typeFrench(page, text) {
  const cdp = await page.context().newCDPSession(page);
  for (const c of text) {
    const [code, key, shift] = AZERTY[c];
    const mods = shift ? 8 : 0;
    if (shift) await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', modifiers: 8, windowsVirtualKeyCode: 16 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, modifiers: mods });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers: mods });
    if (shift) await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 });
    await S.sleep(120);
  }
}

const log = async page => ((await S.pageFile(page, '/player/debug.out')) || Buffer.alloc(0)).toString('latin1');

test('a player plays a game, enters the hall of fame, and comes back', { timeout: 300000 }, async () => {
  const b = await S.browse({ query: '?_DEBUG=5' });
  const { page } = b;
  const work = S.tempDir('browser');
  try {
    // The logo first, then the title screen, as the native game shows them.
    await S.until(() => S.canvas(page).then(c => S.alike(c, shots.logo)), v => v > 0.9, 5000);
    await S.until(() => S.canvas(page).then(c => S.alike(c, shots.title)), v => v > 0.9, 15000);
    // Ctrl+F5: the screen as a PNG download of 1600x1200, as the window saves it.
    const [shot] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+F5')]);
    assert.strictEqual(shot.suggestedFilename(), 'fizzpop0001.png');
    await shot.saveAs(path.join(work, 'shot.png'));
    const png = S.readPng(path.join(work, 'shot.png'));
    assert.deepStrictEqual([png.w, png.h], [1600, 1200]);
    // A table of the old form, every score 0, so that any catch makes it;
    // read at the next start.
    await page.evaluate(() => window.fizzpop.write('/player/fpc.dat', new Uint8Array(9200)));
    await S.sleep(500);
    await page.reload();
    await S.until(() => S.canvas(page).then(c => S.alike(c, shots.title)), v => v > 0.9, 15000);

    // PLAY, then the button starts the wave; the mouse moves the buckets.
    await page.mouse.click(...await S.at(page, 74, 90));
    await S.until(() => log(page), l => /initwave/.test(l), 5000);
    await S.sleep(1500);
    await page.mouse.move(...await S.at(page, 160, 100));
    await page.mouse.down();
    const frames = await S.canvas(page);
    const [, y] = await S.at(page, 160, 100), [x0] = await S.at(page, 10, 100), [x1] = await S.at(page, 310, 100);
    const sweep = async dx => { await page.mouse.move(dx < 0 ? x0 : x1, y, { steps: 12 }); await S.sleep(150); };
    await sweep(-150);
    const leftSide = await S.canvas(page);
    await sweep(150);
    const rightSide = await S.canvas(page);
    assert.ok(S.alike(frames, rightSide) < 1, 'the screen changes while the wave plays');
    assert.ok(bucketsMoved(leftSide, rightSide), 'the buckets follow the mouse');
    // Sweeping until a bomb is caught (fizz or pop), so that the game makes the table.
    await S.until(async () => { await sweep(-150); await sweep(150); return log(page); }, l => /sfx_play\(2[01]\)/.test(l), 90000, 0);
    await page.mouse.up();
    await page.keyboard.press('F10');
    // Game over, then the name: typed on a French keyboard.
    await S.sleep(7000);
    await typeFrench(page, 'Amaz');
    await page.keyboard.press('Enter');
    // The table, with the entry and its replay.
    await S.until(() => page.evaluate(() => window.fizzpop.files('/player/replays')), l => l.length === 1, 5000);
    await S.sleep(1000);
    const table = await S.canvas(page);

    // Extended mode and fine sensitivity on the title screen, then Esc,
    // Y and a key on the goodbye screen end the game; the page offers its
    // recording.
    await page.keyboard.press('Escape');
    await S.until(() => S.canvas(page).then(c => S.alike(c, shots.title)), v => v > 0.8, 15000);
    await S.sleep(1000);
    await page.keyboard.press('g');
    await page.keyboard.press('c');
    await S.sleep(2500);  // the title takes keys again once the mode is shown
    await page.keyboard.press('Escape');
    await S.sleep(1500);
    await page.keyboard.press('y');
    await S.sleep(3000);
    await page.keyboard.press('Enter');
    await S.until(() => page.evaluate(() => window.fizzpop.running()), r => !r, 15000);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#session')]);
    const rec = path.join(work, 'session.rec');
    await download.saveAs(rec);
    const files = {};
    for (const f of await page.evaluate(() => window.fizzpop.files()))
      if (f !== 'replays') files[f] = await S.pageFile(page, '/player/' + f);
    assert.ok(files['fizzpop.cfg'] && files['debug.out'], Object.keys(files).join(' '));
    await S.sleep(1000);  // the last save reaches IndexedDB

    // A new visit: the settings and the hall of fame are still there.
    await page.reload();
    await S.until(() => page.evaluate(() => window.fizzpop.running()), r => r, 5000);
    for (const f of ['fizzpop.cfg', 'fpc.dat'])
      assert.ok(files[f].equals(await S.pageFile(page, '/player/' + f)), `${f} after the reload`);
    assert.deepStrictEqual(await page.evaluate(() => window.fizzpop.files('/player/replays')).then(l => l.length), 1);
    // The title says Extended mode, as left; back in Classic mode its hall
    // of fame shows the entry as before (the rows above the last score).
    const modeText = c => ({ w: 120, h: 12, px: Uint32Array.from({ length: 120 * 12 }, (_, i) => c.px[(100 + Math.floor(i / 120)) * 320 + 200 + i % 120]) });
    await S.until(() => S.canvas(page).then(c => S.alike(modeText(c), modeText(shots.extended))), v => v === 1, 15000);
    await S.sleep(1000);
    await page.keyboard.press('g');
    await S.sleep(2500);
    await page.keyboard.press('h');
    const top = c => ({ w: c.w, h: 320, px: c.px.subarray(0, c.w * 320) });
    await S.until(() => S.canvas(page).then(c => S.alike(top(c), top(table))), v => v > 0.99, 5000);

    // The downloaded recording, played back natively: the same log and files.
    const home = path.join(work, 'headless');
    fs.mkdirSync(home);
    const r = S.runGame('native', path.join(work, 'game'), ['--headless', '--play', rec, '--home', home]);
    assert.strictEqual(r.status, 0, r.out);
    for (const [f, bytes] of Object.entries(files))
      assert.ok(bytes.equals(fs.readFileSync(path.join(home, f))), `${f} of the native playback`);
    // The name typed on the French keyboard is the one in the table: the
    // Classic table printed (Ctrl+L, a key for the game's makers).
    const print = S.runGame('native', path.join(work, 'game'), ['--home', home, '--script',
      writeScript(work, 'wait 200\nkey g\nwait 60\nkey h\nwait 60\ndown lctrl\nkey l\nup lctrl\nwait 30\n')], { VTX: '1' });
    assert.strictEqual(print.status, 0, print.out);
    assert.match(fs.readFileSync(path.join(home, 'printer.out'), 'latin1'), /^ 1: +\d+ Amaz /m);
    assert.deepStrictEqual(b.problems, []);
  } finally {
    await b.close();
  }
});

test('a finger plays on a touch screen', { timeout: 120000 }, async () => {
  const b = await S.browse({ touch: true, viewport: { width: 412, height: 800 } });
  const { page } = b;
  try {
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    const tap = async (x, y) => { await touch('touchStart', x, y); await S.sleep(60); await touch('touchEnd'); };
    await S.until(() => S.canvas(page).then(c => S.alike(c, shots.title)), v => v > 0.9, 15000);
    await tap(...await S.at(page, 74, 90));  // PLAY
    await S.sleep(2500);
    await tap(...await S.at(page, 160, 150));  // the wave starts
    await S.sleep(500);
    const drag = async (from, to) => {
      const [x0, y] = await S.at(page, from, 150), [x1] = await S.at(page, to, 150);
      await touch('touchStart', x0, y);
      for (let i = 1; i <= 10; i++) { await touch('touchMove', x0 + (x1 - x0) * i / 10, y); await S.sleep(30); }
      await touch('touchEnd');
    };
    await drag(160, 20);
    await S.sleep(200);
    const leftSide = await S.canvas(page);
    await drag(20, 300);
    await S.sleep(200);
    const rightSide = await S.canvas(page);
    assert.ok(bucketsMoved(leftSide, rightSide), 'the buckets follow the finger');
    assert.deepStrictEqual(b.problems, []);
  } finally {
    await b.close();
  }
});

test('a recording made natively plays on the page', { timeout: 120000 }, async () => {
  const work = S.tempDir('native-rec');
  const rec = path.join(work, 'native.rec');
  const script = 'wait 130\nkey enter\nwait 30\nmouse down left\n' +
    Array.from({ length: 8 }, () => 'mouse move 120 0\nwait 4\nmouse move -120 0\nwait 4\n').join('') +
    'mouse up left\nkey f10\nwait 120\nkey esc\nwait 20\nkey esc\nwait 10\nkey y\nwait 40\nkey enter\nwait 20\n';
  const r = S.runGame('native', path.join(work, 'game'), ['--record', rec],
    { FIZZPOP_SCRIPT: writeScript(work, script), _DEBUG: '5', FIZZPOP_EPOCH: '946728000' });
  assert.strictEqual(r.status, 0, r.out);
  const b = await S.browse();
  const { page } = b;
  try {
    await S.until(() => page.evaluate(() => window.fizzpop.running()), v => v, 5000);
    await page.setInputFiles('#open', rec);
    // The page ends its own game, reloads, and plays the recording to its end
    // (the reloaded page knows it plays before the program has started).
    await S.until(() => page.evaluate(() => !!(window.fizzpop && window.fizzpop.playing && window.fizzpop.playing() &&
      window.fizzpop.running())), v => v, 20000);
    await S.until(() => page.evaluate(() => window.fizzpop.running()), v => !v, 60000, 250);
    const played = (await S.pageFile(page, '/tmp/playback/debug.out')).toString('latin1');
    assert.strictEqual(played, fs.readFileSync(path.join(work, 'game', 'debug.out'), 'latin1'));
    assert.deepStrictEqual(b.problems, []);
  } finally {
    await b.close();
  }
});
