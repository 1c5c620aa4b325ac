// node_scenarios_test.js -- the headless host's scripted scenarios on the
// WebAssembly build under Node, against the native build: the same exit
// status, output, shots, sound, debug log and files, byte for byte; and
// the recordings each makes play back on the other, tick for tick.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs'), path = require('path');
const S = require('./support.js');

const TITLE = 'wait 130\n';
// A player who holds the button and sweeps the mouse from side to side
// (as the native scenario tests do), for about `seconds`.
const sweep = seconds => 'mouse down left\n' + Array.from({ length: Math.floor(seconds * 18 / 24) }, () =>
  'mouse move 12 0\nwait 1\n'.repeat(12) + 'mouse move -12 0\nwait 1\n'.repeat(12)).join('') + 'mouse up left\n';

// Each scenario: its script and the machine's settings besides the usual.
const SCENARIOS = {
  // The logo, the title, the hall of fame, the help text (text mode), the
  // audio menu, the exit dialog and the goodbye screen.
  screens: { script: 'wait 20\nshot logo\n' + TITLE + 'shot title\nkey h\nwait 30\nshot hall\nkey esc\nwait 20\n' +
    'key f1\nwait 30\nshot help\nkey pgdn\nwait 5\nshot help2\nkey esc\nwait 20\nkey f5\nwait 10\nshot audio\nkey 2\nwait 30\n' +
    'key esc\nwait 10\nshot exit\nkey y\nwait 30\nshot goodbye\nkey enter\nwait 10\n' },
  // Two games, their sound, a name in the hall of fame, the cheat menu.
  games: { script: TITLE + 'key enter\nwait 30\n' + sweep(40) + 'wait 40\nshot play\nkey f10\nwait 120\nshot over\n' +
    'type "Tom\\n"\nwait 40\nshot table\nkey esc\nwait 20\nkey g\nkey enter\nwait 30\n' + sweep(12) +
    'down lalt\nkey f3\nup lalt\nwait 10\nshot cheat\nkey 1\nwait 10\nkey f10\nwait 150\nkey esc\nwait 20\nkey esc\nkey y\nwait 30\nkey enter\n',
    vars: { FIZZPOP_WAV: 'sound.wav' } },
  // A small machine: no EMS, little memory, no sound card.
  small: { script: TITLE + 'key enter\nwait 30\n' + sweep(6) + 'shot play\nkey esc\nwait 10\nkey y\nwait 30\nkey enter\n',
    vars: { FIZZPOP_EMS_PAGES: '0', FIZZPOP_CONV_KB: '420', FIZZPOP_SB: '0' } },
};

// Every regular file under dir, by its path below dir.
function files(dir, below = '') {
  const out = {};
  for (const e of fs.readdirSync(path.join(dir, below), { withFileTypes: true })) {
    const rel = path.join(below, e.name);
    if (e.isDirectory()) Object.assign(out, files(dir, rel));
    else out[rel] = fs.readFileSync(path.join(dir, rel));
  }
  return out;
}

for (const [name, sc] of Object.entries(SCENARIOS)) {
  test(`scenario ${name}: the same under Node as native`, { timeout: 300000 }, () => {
    const work = S.tempDir('node-' + name), runs = {};
    for (const how of ['native', 'node']) {
      const dir = path.join(work, how);
      fs.mkdirSync(path.join(dir, 'shots'), { recursive: true });
      fs.writeFileSync(path.join(dir, 'input.script'), sc.script);
      const r = S.runGame(how, dir, ['--record', 'session.rec'], { FIZZPOP_SCRIPT: 'input.script', FIZZPOP_SHOTS: 'shots',
        FIZZPOP_EPOCH: '946728000', _DEBUG: '5', ...(sc.vars || {}) });
      runs[how] = { ...r, dir, files: files(dir) };
    }
    const { native, node } = runs;
    assert.strictEqual(node.status, native.status, node.out);
    assert.strictEqual(node.out, native.out.split(S.NATIVE).join(process.execPath));
    assert.deepStrictEqual(Object.keys(node.files).sort(), Object.keys(native.files).sort());
    assert.ok(native.files['debug.out'].length > 100 && Object.keys(native.files).some(f => f.startsWith('shots/')));
    for (const [f, bytes] of Object.entries(native.files)) {
      // The recordings name the program that made them (node, or the game).
      if (f.endsWith('.rec')) continue;
      // The log's first line names the program too.
      const a = f === 'debug.out' ? bytes.toString('latin1').split(S.NATIVE).join(process.execPath) : bytes;
      const b = f === 'debug.out' ? node.files[f].toString('latin1') : node.files[f];
      assert.ok(f === 'debug.out' ? a === b : a.equals(b), `${f} differs`);
    }
    // Each build's recordings play back on the other with the same log.
    for (const [from, to] of [['node', 'native'], ['native', 'node']]) {
      const home = path.join(work, `${from}-on-${to}`);
      fs.mkdirSync(home);
      const r = S.runGame(to, path.join(work, 'play-' + to), ['--headless', '--play', path.join(runs[from].dir, 'session.rec'), '--home', home]);
      assert.strictEqual(r.status, 0, r.out);
      assert.ok(fs.readFileSync(path.join(home, 'debug.out')).equals(runs[from].files['debug.out']), `${from} played on ${to}`);
    }
  });
}
