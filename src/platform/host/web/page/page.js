// page.js -- the page's side of the web front end, put at the head of
// fizzpop.js (--pre-js): the player's folder in the browser's storage, the
// canvas, the sound, keys, mouse, touch and gamepads, and the page's
// buttons (full screen, recordings, replays).  The host calls in through
// web_page.js; the page never calls the game, it queues input that the
// host takes at its polls.
'use strict';

const PLAYER = '/player';              // the player folder, kept in IndexedDB
const SESSION = '/tmp/session.rec';    // this session's recording, written at its end
const PLAYBACK = '/tmp/playback.rec';  // a recording opened on the page,
const PLAYBACK_HOME = '/tmp/playback'; // played in a folder of its own
const STASH = 'fizzpop-playback';      // where it waits for the reload that plays it
const RATE = 48000;                    // AUDIO_RATE of host.h
const LEAD = 0.1;                      // seconds of sound queued ahead of the player
const MOST = 0.25;                     // more than this queued: the newest is dropped
const BATCH = 1024;                    // samples gathered before they are queued

// Variables of the game's environment that a link may set (?_DEBUG=5):
// settings of the machine and the game, never a file or a folder.
const LINK_SETTINGS = /^(FIZZPOP_(EPOCH|CONV_KB|EMS_PAGES|EMS_VERSION|MOUSE|SB)|BLASTER|TZ|VTX[A-Z_]*|_DEBUG)$/;

// KeyboardEvent.code to the PC keyboard's set 1 code; 0x100 marks a grey key.
const XT = (() => {
  const t = {}, G = 0x100;
  'QWERTYUIOP'.split('').forEach((c, i) => { t['Key' + c] = 0x10 + i; });
  'ASDFGHJKL'.split('').forEach((c, i) => { t['Key' + c] = 0x1E + i; });
  'ZXCVBNM'.split('').forEach((c, i) => { t['Key' + c] = 0x2C + i; });
  '1234567890'.split('').forEach((c, i) => { t['Digit' + c] = 0x02 + i; });
  for (let i = 1; i <= 10; i++) t['F' + i] = 0x3A + i;
  Object.assign(t, {
    Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, BracketLeft: 0x1A,
    BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
    ShiftLeft: 0x2A, Backslash: 0x2B, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36,
    NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3A, NumLock: 0x45, ScrollLock: 0x46,
    Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C,
    Numpad6: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52,
    NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
    NumpadEnter: G | 0x1C, ControlRight: G | 0x1D, NumpadDivide: G | 0x35, PrintScreen: G | 0x37,
    AltRight: G | 0x38, Home: G | 0x47, ArrowUp: G | 0x48, PageUp: G | 0x49, ArrowLeft: G | 0x4B,
    ArrowRight: G | 0x4D, End: G | 0x4F, ArrowDown: G | 0x50, PageDown: G | 0x51, Insert: G | 0x52,
    Delete: G | 0x53, MetaLeft: G | 0x5B, MetaRight: G | 0x5C, ContextMenu: G | 0x5D,
  });
  return t;
})();

const page = Module.page = {
  events: [],          // input for the host: 4 numbers an event (web_host.h)
  running: false,
  mode: 0,             // the program's mouse: 0 follows the pointer, 1 reads motion, 2 a playback
  wakeUp: null, timer: 0,
  ctx: null, img: null, imgBuf: null,
  audio: null,         // { ctx, next, pending, fill, continuing, underruns, idle }
  saving: false, again: false, saveFailed: false,
  afterExit: null,
  downKeys: new Map(), // keys sent down, by code: so that a lost focus lets them go
  taken: new Set(),    // codes of the page's own keys, whose release is the page's too
  touch: null,         // the finger on the screen
  pads: { index: -1, last: 0, axes: [0, 0], buttons: [false, false] },
  el: {},

  // ------------------------------------------------------------ the host's calls
  open() {
    this.running = true;
    this.listen();
    try {
      if (/^J[1-9]/m.test(new TextDecoder().decode(this.read(PLAYER + '/joystick.fp')))) this.watchPads();
    } catch (e) { /* no calibration yet: the stick is off */ }
    // Sound starts on the first click or key: a browser's first audio
    // context takes a tenth of a second or more to open (its sound service
    // starts), which the game's first picture does not wait for.
    this.soundable = !!(window.AudioContext || window.webkitAudioContext);
    if (this.soundable && this.el.sound) this.el.sound.hidden = false;
    this.layout();
  },

  stopped(status) {
    this.running = false;
    if (document.pointerLockElement) document.exitPointerLock();
  },

  sleep(ms, wakeUp, motion) {
    // The sound so far goes out before the program sleeps: the machine
    // hands it on at its wakes, a tick apart while the game runs.
    if (this.audio && this.audio.fill) this.flush();
    this.wakeUp = wakeUp;
    this.motionWakes = !!motion;
    if (this.gather) { clearTimeout(this.gather); this.gather = 0; }
    if (motion && this.events.some((v, i) => i % 4 === 0 && (v === 2 || v === 3))) this.moved();
    const done = () => { this.timer = 0; const w = this.wakeUp; this.wakeUp = null; if (w) this.resume(w); };
    if (ms <= 0) { this.channel.port2.postMessage(0); this.onMessage = done; return; }
    this.timer = setTimeout(done, Math.ceil(ms));
  },

  // Input the program takes at once ends a sleep.
  wake() {
    if (!this.wakeUp) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = 0;
    const w = this.wakeUp;
    this.wakeUp = null;
    setTimeout(() => this.resume(w), 0);
  },

  // The mouse moved: a sleep that motion ends ends a few milliseconds
  // later, with what came meanwhile (a mouse reporting every millisecond
  // wakes the program a few times a refresh, not at every report).
  moved() {
    if (!this.motionWakes || this.gather) return;
    this.gather = setTimeout(() => { this.gather = 0; if (this.motionWakes) this.wake(); }, 4);
  },

  // The program goes on from its sleep; its end comes back as Emscripten's
  // ExitStatus, which is no error of the page's.
  resume(wakeUp) {
    try {
      wakeUp();
    } catch (e) {
      if (!e || e.name !== 'ExitStatus') throw e;
    }
  },

  draw(heap, ptr, pw, ph, x, y, w, h) {
    if (this.canvas.width !== pw || this.canvas.height !== ph) {
      this.canvas.width = pw;
      this.canvas.height = ph;
      this.img = null;
    }
    // An image over the program's own memory: nothing is copied twice.
    if (!this.img || this.imgBuf !== heap.buffer || this.imgPtr !== ptr) {
      this.img = new ImageData(new Uint8ClampedArray(heap.buffer, ptr, pw * ph * 4), pw, ph);
      this.imgBuf = heap.buffer;
      this.imgPtr = ptr;
    }
    this.ctx.putImageData(this.img, 0, 0, x, y, w, h);
    if (!this.shown) { this.shown = true; this.status(''); }
  },

  input(heap, at, max) {
    this.pollPad();
    const n = Math.min(max, this.events.length >> 2);
    for (let i = 0; i < n * 4; i++) heap[at + i] = this.events[i];
    this.events.splice(0, n * 4);
    return n;
  },

  mouseMode(mode) {
    this.mode = mode;
    if (mode === 1) this.capture();
    else if (document.pointerLockElement) document.exitPointerLock();
  },

  download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  },

  say(line) {
    console.error(line);
    this.status(line, true);
  },

  push(...e) { this.events.push(...e); },

  // ------------------------------------------------------------ the page
  status(text, problem) {
    const s = this.el.status;
    if (!s || (s.dataset.problem && !problem && text)) return;
    s.textContent = text;
    if (problem) s.dataset.problem = '1';
  },

  // The picture as a 4:3 box (a VGA monitor shows 320x200 as tall as
  // 320x240): a whole number of device pixels for each 320x240 when that
  // fits, the largest box that fits otherwise; drawn without smoothing.
  layout() {
    const c = this.el.screen, stage = this.el.stage;
    const dpr = window.devicePixelRatio || 1;
    const w = stage.clientWidth * dpr, h = stage.clientHeight * dpr;
    const k = Math.floor(Math.min(w / 320, h / 240));
    let pw, ph;
    if (k >= 1) { pw = 320 * k; ph = 240 * k; }
    else if (w * 3 > h * 4) { ph = h; pw = Math.floor(h * 4 / 3); }
    else { pw = w; ph = Math.floor(w * 3 / 4); }
    c.style.width = pw / dpr + 'px';
    c.style.height = ph / dpr + 'px';
  },

  fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else this.el.stage.requestFullscreen().catch(() => {});
  },

  // The driver's position (x 0..639, y 0..199) of a place on the canvas.
  driverAt(e) {
    const r = this.canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * 640 / r.width), y = Math.floor((e.clientY - r.top) * 200 / r.height);
    return [Math.max(0, Math.min(639, x)), Math.max(0, Math.min(199, y))];
  },

  capture() {
    if (this.mode !== 1 || document.pointerLockElement === this.canvas || this.touched) return;
    // Granted while the click that started play still counts as the
    // player's; otherwise the next click takes the pointer.
    try {
      const p = this.canvas.requestPointerLock();
      if (p && p.catch) p.catch(() => {});
    } catch (e) { /* the next click asks again */ }
  },

  // The first click or key lets the page sound (browsers allow no sound before).
  gesture() {
    if (!this.audio && this.soundable && this.running) this.openAudio();
    const a = this.audio;
    if (a && a.ctx.state !== 'running' && !a.idle) a.ctx.resume().then(() => this.soundOn(), () => {});
  },

  soundOn() {
    if (this.el.sound) this.el.sound.hidden = true;
  },

  listen() {
    const c = this.canvas;
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => { const f = this.onMessage; this.onMessage = null; if (f) f(); };
    window.addEventListener('resize', () => this.layout());
    document.addEventListener('fullscreenchange', () => this.layout());
    document.addEventListener('keydown', e => this.key(e, true));
    document.addEventListener('keyup', e => this.key(e, false));
    window.addEventListener('blur', () => this.letGo());
    c.addEventListener('contextmenu', e => e.preventDefault());
    c.addEventListener('pointerdown', e => this.pointer(e, 'down'));
    c.addEventListener('pointermove', e => this.pointer(e, 'move'));
    c.addEventListener('pointerup', e => this.pointer(e, 'up'));
    c.addEventListener('pointercancel', e => this.pointer(e, 'up'));
    // Closing the tab ends the game as a confirmed exit does, as far as the
    // page still runs.
    window.addEventListener('pagehide', () => { if (this.running) { this.push(8, 0, 0, 0); this.wake(); } });
  },

  key(e, down) {
    if (!this.running) return;
    if (e.target && e.target.closest && e.target.closest('button, input, a')) {
      if (e.key === 'Enter' || e.key === ' ') return;  // the page's own buttons
    }
    const code = e.code;
    if (down) this.gesture();
    if (down && (code === 'KeyJ' || (e.ctrlKey && code === 'Enter'))) this.watchPads();
    if (!down && this.taken.delete(code)) { e.preventDefault(); return; }
    const altgr = e.getModifierState && e.getModifierState('AltGraph');
    const ctrl = e.ctrlKey && !altgr, alt = e.altKey && !altgr;
    if (down && alt && !ctrl && (code === 'Enter' || code === 'NumpadEnter')) {
      this.taken.add(code); e.preventDefault(); this.fullscreen(); return;
    }
    if (down && ctrl && !alt && code === 'F5') {
      this.taken.add(code); e.preventDefault(); this.push(9, 0, 0, 0); return;
    }
    // The browser's own: its full screen, its tools.
    if (code === 'F11' || code === 'F12' || (e.ctrlKey && e.shiftKey)) return;
    e.preventDefault();
    if (e.key === 'AltGraph' || e.key === 'Dead') return;  // the layout's own
    let id = code === 'Pause' ? (e.ctrlKey ? 0x146 : 0) : (XT[code] || 0);
    let ch = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
    if (ch > 0x7E && !ctrl && !alt) return;  // a character the game cannot have
    if (!id && !ch) return;
    if (!id) id = 0x1000 + (code.length ? code.charCodeAt(code.length - 1) : 0);  // no place on a PC
    const flags = (down ? 1 : 0) | (e.repeat ? 2 : 0) | (ctrl ? 4 : 0) | (alt ? 8 : 0) |
                  (e.getModifierState && e.getModifierState('CapsLock') ? 16 : 0);
    if (down) this.downKeys.set(code, id); else this.downKeys.delete(code);
    this.push(1, id, ch, flags);
    if (down) this.wake();
  },

  // The page lost the keyboard: keys held go up, as they would on a PC
  // whose keys were let go.
  letGo() {
    for (const id of this.downKeys.values()) this.push(1, id, 0, 0);
    this.downKeys.clear();
    this.taken.clear();
  },

  pointer(e, what) {
    if (!this.running) return;
    if (e.pointerType === 'touch' || e.pointerType === 'pen') { this.finger(e, what); return; }
    const b = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
    if (what === 'move') {
      if (this.mode === 1) { if (e.movementX || e.movementY) this.push(2, e.movementX, e.movementY, 0); }
      else this.push(3, ...this.driverAt(e), 0);
      this.moved();
      return;
    }
    if (b < 0) return;
    e.preventDefault();
    if (what === 'down') {
      this.gesture();
      if (this.mode === 1) this.capture();
    }
    if (this.mode === 0) this.push(3, ...this.driverAt(e), 0);
    this.push(4, b, what === 'down' ? 1 : 0, 0);
  },

  // A finger: while the program reads motion, dragging moves by as much as
  // the finger went (one pixel of the game for one of its pixels on the
  // canvas) and a tap is a click; otherwise the pointer follows the finger
  // and touching is pressing.
  finger(e, what) {
    e.preventDefault();
    this.touched = true;
    const w = this.canvas.getBoundingClientRect().width;
    if (what === 'down') {
      this.gesture();
      if (this.touch) return;  // one finger plays
      this.touch = { id: e.pointerId, x: e.clientX, y: e.clientY, t: performance.now(), went: 0, fx: 0, fy: 0 };
      try { this.canvas.setPointerCapture(e.pointerId); } catch (err) { /* moves still come */ }
      if (this.mode === 0) this.push(3, ...this.driverAt(e), 0, 4, 0, 1, 0);
      return;
    }
    const t = this.touch;
    if (!t || t.id !== e.pointerId) return;
    const dx = e.clientX - t.x, dy = e.clientY - t.y;
    t.x = e.clientX;
    t.y = e.clientY;
    t.went += Math.abs(dx) + Math.abs(dy);
    if (this.mode === 1) {
      t.fx += dx * 320 / w;
      t.fy += dy * 320 / w;
      const mx = Math.trunc(t.fx), my = Math.trunc(t.fy);
      t.fx -= mx;
      t.fy -= my;
      if (mx || my) this.push(2, mx, my, 0);
    } else {
      this.push(3, ...this.driverAt(e), 0);
    }
    this.moved();
    if (what !== 'up') return;
    this.touch = null;
    if (this.mode === 0) this.push(4, 0, 0, 0);
    else if (t.went < 12 && performance.now() - t.t < 400) this.push(4, 0, 1, 0, 4, 0, 0, 0);
  },

  // ------------------------------------------------------------ gamepads
  // Looked for once the game's stick is on (its calibration file says so,
  // or the player pressed J or Ctrl+Enter, which switch it on or calibrate
  // it): a page that asks for gamepads has the browser poll for them all
  // the time.
  watchPads() {
    if (this.pads.watched) return;
    this.pads.watched = true;
    window.addEventListener('gamepadconnected', e => this.padConnected(e.gamepad));
    window.addEventListener('gamepaddisconnected', e => this.padGone(e.gamepad));
    const there = [...(navigator.getGamepads ? navigator.getGamepads() : [])].find(p => p);
    if (there) this.padConnected(there);
  },

  padConnected(pad) {
    if (this.pads.index >= 0) return;  // the first one is the stick
    this.pads.index = pad.index;
    this.pads.axes = [0, 0];
    this.pads.buttons = [false, false];
    this.push(7, 1, 0, 0);
  },

  padGone(pad) {
    if (pad.index !== this.pads.index) return;
    this.pads.index = -1;
    this.push(7, 0, 0, 0);
    const next = [...(navigator.getGamepads ? navigator.getGamepads() : [])].find(p => p);
    if (next) this.padConnected(next);
  },

  // Read at the host's polls, at most every 8 ms, and only with a pad there.
  pollPad() {
    const P = this.pads;
    if (P.index < 0) return;
    const now = performance.now();
    if (now - P.last < 8) return;
    P.last = now;
    const pad = navigator.getGamepads()[P.index];
    if (!pad) return;
    const pressed = i => !!(pad.buttons[i] && pad.buttons[i].pressed);
    const dpad = [pressed(15) - pressed(14), pressed(13) - pressed(12)];
    for (let a = 0; a < 2; a++) {
      const v = dpad[a] || Math.max(-1, Math.min(1, pad.axes[a] || 0));
      if (v !== P.axes[a]) { P.axes[a] = v; this.push(5, a, Math.round(v * 10000), 0); }
    }
    // The standard layout's A and X are the stick's first button, B and Y its second.
    const b = [pressed(0) || pressed(2), pressed(1) || pressed(3)];
    for (let i = 0; i < 2; i++) {
      if (b[i] !== P.buttons[i]) { P.buttons[i] = b[i]; this.push(6, i + 1, b[i] ? 1 : 0, 0); }
    }
  },

  // ------------------------------------------------------------ sound
  // Web Audio at the machine's rate; the sound is queued in short buffers a
  // little ahead of the audio clock.  While nothing sounds nothing is
  // queued, and after a while the audio context is suspended, so that an
  // idle game does no audio work at all.  The sound runs LEAD ahead anyway,
  // so the output takes it in the larger blocks of 'playback' (about 20 ms
  // instead of 10): half the audio threads' wake-ups while it sounds.
  openAudio() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    let ctx;
    try { ctx = new AC({ sampleRate: RATE, latencyHint: 'playback' }); } catch (e) { this.soundable = false; return; }
    this.audio = { ctx, next: 0, pending: new Float32Array(RATE), fill: 0, continuing: false, quiet: 0,
                   underruns: 0, buffers: 0, idle: false, idleTimer: 0 };
    if (ctx.state === 'running') this.soundOn();
  },

  sound(s) {
    const a = this.audio;
    if (!a) return this.soundable ? 1 : 0;  // dropped until the first click or key
    if (a.ctx.state !== 'running' && !a.idle) return 1;  // not allowed yet: dropped
    let quiet = 0;
    while (quiet < s.length && s[quiet] === 0) quiet++;
    const now = a.ctx.currentTime;
    const queued = Math.max(0, a.next - now) + a.fill / RATE;
    let from = 0;
    if (quiet === s.length) {
      // Silence goes on after a sound for as long as the lead, so that
      // what follows soon keeps its place; then nothing is queued.
      if (queued === 0 || queued >= LEAD || a.quiet >= LEAD * RATE) {
        if (a.quiet >= LEAD * RATE) a.continuing = false;
        this.flush();
        return 1;
      }
      a.quiet += s.length;
    } else {
      a.quiet = 0;
      if (queued === 0) {
        from = quiet;        // a sound from nothing: its quiet start is dropped
        a.continuing = false;
      }
    }
    for (let i = from; i < s.length; i++) {
      if (a.fill === a.pending.length) this.flush();
      a.pending[a.fill++] = s[i] / 32768;
    }
    if (a.fill >= BATCH) this.flush();
    return 1;
  },

  flush() {
    const a = this.audio;
    if (!a.fill) return;
    if (a.idle) {  // the context wakes first; the sound waits for it
      if (!a.waking) { a.waking = true; a.ctx.resume().then(() => { a.idle = false; a.waking = false; this.flush(); }); }
      return;
    }
    const now = a.ctx.currentTime;
    if (a.next < now) {
      if (a.continuing) a.underruns++;  // the queue ran dry in the middle of a sound
      a.next = now + LEAD;
    }
    if (a.next - now > MOST) { a.fill = 0; return; }  // far ahead of the player: dropped
    const buf = a.ctx.createBuffer(1, a.fill, RATE);
    buf.copyToChannel(a.pending.subarray(0, a.fill), 0);
    const src = a.ctx.createBufferSource();
    src.buffer = buf;
    src.connect(a.ctx.destination);
    src.start(a.next);
    a.next += a.fill / RATE;
    a.fill = 0;
    a.buffers++;
    a.continuing = true;
    this.idleLater();
  },

  // The context is suspended once the queue has been empty for two seconds.
  idleLater() {
    const a = this.audio;
    if (a.idleTimer) return;
    const check = () => {
      a.idleTimer = 0;
      const left = a.next + 2 - a.ctx.currentTime;
      if (left > 0) { a.idleTimer = setTimeout(check, left * 1000); return; }
      if (a.fill || a.ctx.state !== 'running') return;
      a.continuing = false;
      a.idle = true;
      a.ctx.suspend();
    };
    a.idleTimer = setTimeout(check, (a.next + 2 - a.ctx.currentTime) * 1000);
  },

  // ------------------------------------------------------------ the player's folder
  // Saved to IndexedDB whenever the program has written, renamed or
  // removed one of the player's files; one save at a time, and another
  // after it when more came meanwhile.
  watchSaves() {
    const mine = p => typeof p === 'string' && (p === PLAYER || p.startsWith(PLAYER + '/'));
    const wrap = (name, test) => {
      const real = FS[name];
      FS[name] = function (...args) {
        const changed = test(...args);
        const r = real.apply(this, args);
        if (changed) page.save();
        return r;
      };
    };
    wrap('close', s => s && (s.flags & 3) !== 0 && mine(s.path));
    wrap('rename', (a, b) => mine(a) || mine(b));
    wrap('unlink', p => mine(p));
    wrap('rmdir', p => mine(p));
    wrap('mkdir', p => mine(p));
  },

  save(done) {
    if (this.saving) { this.again = true; if (done) this.afterSave = done; return; }
    this.saving = true;
    Promise.resolve().then(() => FS.syncfs(false, err => {
      this.saving = false;
      if (err) {
        this.saveFailed = true;
        this.say('fizzpop: cannot keep your files in this browser: ' + (err.message || err.name || err));
      } else if (this.saveFailed) {
        this.saveFailed = false;
        delete this.el.status.dataset.problem;
        this.status('');
      }
      if (this.again) { this.again = false; this.save(this.afterSave); this.afterSave = null; return; }
      if (done) done();
    }));
  },

  // ------------------------------------------------------------ recordings
  // A file of the program's, for the player: the program keeps some
  // readable by itself alone (the session's recording), the page reads
  // them all.
  read(path) {
    const was = FS.ignorePermissions;
    FS.ignorePermissions = true;
    try { return FS.readFile(path); } finally { FS.ignorePermissions = was; }
  },

  files(dir) {
    try { return FS.readdir(dir).filter(n => n !== '.' && n !== '..'); } catch (e) { return []; }
  },

  showReplays() {
    const list = this.el.replays;
    list.hidden = !list.hidden;
    if (list.hidden) return;
    list.textContent = '';
    const names = this.files(PLAYER + '/replays').filter(n => n.endsWith('.rec')).sort();
    if (!names.length) list.textContent = 'No replays yet: a game that enters a hall of fame keeps its replay.';
    for (const n of names) {
      const b = document.createElement('button');
      b.textContent = n;
      b.onclick = () => this.download(this.read(PLAYER + '/replays/' + n), n);
      list.appendChild(b);
    }
  },

  // A recording opened on the page plays after a reload: the game that
  // runs ends first, as at a confirmed exit, so that nothing is lost.
  openRecording(file) {
    if (!file) return;
    file.arrayBuffer().then(buf => {
      let bin = '';
      const bytes = new Uint8Array(buf);
      for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      try { sessionStorage.setItem(STASH, btoa(bin)); } catch (e) {
        this.say('fizzpop: cannot play ' + file.name + ': it is too big for this page');
        return;
      }
      if (this.running) { this.afterExit = () => location.reload(); this.push(8, 0, 0, 0); this.wake(); }
      else location.reload();
    });
  },

  // ------------------------------------------------------------ start and end
  ended(status) {
    this.running = false;
    if (document.pointerLockElement) document.exitPointerLock();
    if (this.audio) this.audio.ctx.close().catch(() => {});
    this.el.again.hidden = false;
    // The recording is written as the program ends, after this call.
    setTimeout(() => {
      const rec = (() => { try { return this.read(SESSION); } catch (e) { return null; } })();
      if (!rec || !rec.length) return;
      this.el.session.hidden = false;
      this.el.session.onclick = () => this.download(rec, 'session.rec');
    }, 0);
    this.status(status ? 'The game ended (status ' + status + ').' : 'The game has ended.');
    this.save(() => { if (this.afterExit) this.afterExit(); });
  },

  setUp() {
    for (const id of ['stage', 'screen', 'status', 'sound', 'full', 'open', 'replaysButton', 'replays', 'session', 'again'])
      this.el[id] = document.getElementById(id);
    const el = this.el;
    el.full.onclick = () => this.fullscreen();
    el.again.onclick = () => location.reload();
    el.replaysButton.onclick = () => this.showReplays();
    el.open.onchange = () => this.openRecording(el.open.files[0]);
    el.sound.onclick = () => this.gesture();
    // A button clicked gives the keyboard back to the game.
    document.addEventListener('click', e => { const b = e.target.closest && e.target.closest('button'); if (b) b.blur(); });
    document.addEventListener('dragover', e => e.preventDefault());
    document.addEventListener('drop', e => {
      e.preventDefault();
      this.openRecording(e.dataTransfer.files[0]);
    });
    this.layout();
    // The canvas is made ready while the program downloads: its first
    // picture costs no more than the next.
    this.canvas = el.screen;
    this.ctx = this.canvas.getContext('2d', { alpha: false });
    this.ctx.putImageData(new ImageData(1, 1), 0, 0);
    window.fizzpop = {
      // For the page's tests and the curious: the player's files and the sound's figures.
      files: (dir = PLAYER) => this.files(dir),
      read: path => this.read(path),
      write: (path, bytes) => { FS.writeFile(path, bytes); this.save(); },
      sound: () => this.audio && { state: this.audio.ctx.state, underruns: this.audio.underruns,
                                   buffers: this.audio.buffers, idle: this.audio.idle },
      running: () => this.running,
      playing: () => this.playing,
    };
  },
};

page.setUp();

// The program compiled from its download (index.html); where the server
// gave it a type other than application/wasm, from its bytes.
Module.instantiateWasm = (imports, receive) => {
  const bytes = () => fetch('fizzpop.wasm', { credentials: 'same-origin' }).then(r => r.arrayBuffer())
    .then(b => WebAssembly.compile(b));
  (window.fizzpopWasm || Promise.reject()).catch(bytes)
    .then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
    .catch(e => abort(e));
  return {};
};
Module.print = line => console.log(line);
Module.printErr = line => {
  console.error(line);
  if (/^fizzpop: cannot/.test(line)) page.status(line, true);
};
Module.onExit = status => page.ended(status);
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  // Every sleep of the program goes through the page, so that its end
  // inside one is no error (the sleeps of Emscripten's own fsync, which
  // saves the player's file to IndexedDB, included).
  const handleSleep = Asyncify.handleSleep;
  Asyncify.handleSleep = startAsync => handleSleep(wakeUp => startAsync(v => page.resume(() => wakeUp(v))));
  FS.mkdir(PLAYER);
  FS.mount(IDBFS, {}, PLAYER);
  addRunDependency('player-folder');
  FS.syncfs(true, err => {
    if (err) page.say('fizzpop: cannot read your files from this browser: ' + (err.message || err));
    page.watchSaves();
    removeRunDependency('player-folder');
  });
  // The page's game has no user, home or path: Emscripten's stand-ins
  // (USER=web_user and the like) stay out of its environment.
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  ENV.FIZZPOP_DATA = '/data';
  // (No destructuring here: Emscripten's minifier of 3.1.6 mangles it.)
  new URLSearchParams(location.search).forEach((v, k) => {
    if (LINK_SETTINGS.test(k) && (k !== '_DEBUG' || /^\d+$/.test(v))) ENV[k] = v;
  });
  const stash = sessionStorage.getItem(STASH);
  if (stash) {
    sessionStorage.removeItem(STASH);
    const bin = atob(stash), bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    FS.writeFile(PLAYBACK, bytes);
    // Its files stay there to be looked at (window.fizzpop.read); the
    // player's own are never touched.
    FS.mkdir(PLAYBACK_HOME);
    ENV.FIZZPOP_HOME = PLAYBACK_HOME;
    ENV.FIZZPOP_PLAY = PLAYBACK;
    page.playing = true;
    page.status('Playing a recording: Esc stops it.');
  } else {
    ENV.FIZZPOP_HOME = PLAYER;
    ENV.FIZZPOP_RECORD = SESSION;
  }
});
