// The objects' WebAssembly module, vt.wasm, for the page, its audio worklet
// and the tests: instances made, sent messages, banged, drawn and sounded.
// The module imports only a few WASI calls, none of which it needs here:
// each is stubbed.

// Text to and from the module's memory. An audio worklet has no
// TextEncoder or TextDecoder, so these are written out; the texts are UTF-8.
function encode(text) {
  const out = [];
  for (const ch of text) {
    let c = ch.codePointAt(0);
    if (c < 0x80) out.push(c);
    else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
    else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
  }
  out.push(0);
  return new Uint8Array(out);
}

function decode(bytes) {
  let s = '';
  for (let k = 0; k < bytes.length; ) {
    const b = bytes[k++];
    let c;
    if (b < 0x80) c = b;
    else if (b < 0xe0) c = ((b & 31) << 6) | (bytes[k++] & 63);
    else if (b < 0xf0) c = ((b & 15) << 12) | ((bytes[k++] & 63) << 6) | (bytes[k++] & 63);
    else c = ((b & 7) << 18) | ((bytes[k++] & 63) << 12) | ((bytes[k++] & 63) << 6) | (bytes[k++] & 63);
    s += String.fromCodePoint(c);
  }
  return s;
}

// Stubs for every import: WASI calls report success with nothing done,
// except fd_write, which hands stderr lines to `log`, and proc_exit.
function imports(module, memory, log) {
  const env = {};
  const wasi = {};
  for (const imp of WebAssembly.Module.imports(module)) {
    if (imp.kind !== 'function') continue;
    const table = imp.module === 'wasi_snapshot_preview1' ? wasi : env;
    table[imp.name] = () => 0;
  }
  wasi.proc_exit = (code) => {
    throw new Error(`vt.wasm exited with ${code}`);
  };
  wasi.environ_sizes_get = (count, size) => {
    const view = new DataView(memory().buffer);
    view.setUint32(count, 0, true);
    view.setUint32(size, 0, true);
    return 0;
  };
  wasi.fd_write = (fd, iovs, iovcnt, written) => {
    const view = new DataView(memory().buffer);
    let n = 0;
    let text = [];
    for (let k = 0; k < iovcnt; ++k) {
      const base = view.getUint32(iovs + 8 * k, true);
      const len = view.getUint32(iovs + 8 * k + 4, true);
      text.push(...new Uint8Array(memory().buffer, base, len));
      n += len;
    }
    view.setUint32(written, n, true);
    if (log) log(decode(text));
    return 0;
  };
  return { env, wasi_snapshot_preview1: wasi };
}

export class Vt {
  // The module from its compiled form (WebAssembly.Module) or its bytes.
  static async load(source, log) {
    const module = source instanceof WebAssembly.Module ? source : await WebAssembly.compile(source);
    let instance = null;
    const memory = () => instance.exports.memory;
    instance = await WebAssembly.instantiate(module, imports(module, memory, log));
    instance.exports._initialize();
    return new Vt(instance.exports);
  }

  // The same at once, for an audio worklet, which must make sound from its first block.
  static loadSync(bytes, log) {
    const module = new WebAssembly.Module(bytes);
    let instance = null;
    const memory = () => instance.exports.memory;
    instance = new WebAssembly.Instance(module, imports(module, memory, log));
    instance.exports._initialize();
    return new Vt(instance.exports);
  }

  constructor(exports) {
    this.x = exports;
    this.scratch = new Map();
  }

  // A block of module memory of at least n bytes, kept for reuse under a name.
  buffer(name, n) {
    let b = this.scratch.get(name);
    if (!b || b.size < n) {
      if (b) this.x.vt_free(b.ptr);
      const size = Math.max(n, 64);
      b = { ptr: this.x.vt_malloc(size), size };
      if (!b.ptr) throw new Error('vt.wasm: out of memory');
      this.scratch.set(name, b);
    }
    return b.ptr;
  }

  string(ptr) {
    const mem = new Uint8Array(this.x.memory.buffer);
    let end = ptr;
    while (mem[end]) ++end;
    return decode(mem.subarray(ptr, end));
  }

  // Calls f with the texts in module memory, freed afterwards.
  withTexts(texts, f) {
    const ptrs = texts.map((t) => {
      const bytes = encode(t);
      const p = this.x.vt_malloc(bytes.length);
      new Uint8Array(this.x.memory.buffer, p, bytes.length).set(bytes);
      return p;
    });
    try {
      return f(...ptrs);
    } finally {
      for (const p of ptrs) this.x.vt_free(p);
    }
  }

  error() {
    return this.string(this.x.vt_error());
  }


  // Every class and its class data.
  catalog() {
    const p = this.x.vt_catalog();
    if (!p) throw new Error(this.error());
    return JSON.parse(this.string(p));
  }

  // A new instance: its id. Throws with the reason.
  create(name, args = '') {
    const id = this.withTexts([name, args], (n, a) => this.x.vt_new(n, a));
    if (!id) throw new Error(this.error());
    return id;
  }

  destroy(id) {
    this.x.vt_delete(id);
  }

  outlets(id) {
    return this.x.vt_outlets(id);
  }

  // One message as typed in `vt run`; throws with the reason when refused.
  send(id, line) {
    if (!this.withTexts([line], (l) => this.x.vt_send(id, l))) throw new Error(this.error());
  }

  // n bangs: a Float64Array of n rows of one value per outlet, NaN where an
  // outlet sent nothing.
  run(id, n) {
    const m = this.outlets(id);
    const ptr = this.buffer('run', n * m * 8);
    if (this.x.vt_run(id, n, ptr) < 0) throw new Error(this.error());
    return new Float64Array(this.x.memory.buffer, ptr, n * m).slice();
  }

  // n bangs, nothing kept: for timing.
  bangs(id, n) {
    if (this.x.vt_run(id, n, 0) < 0) throw new Error(this.error());
  }

  // What the pictures return: {pixels (RGBA bytes), view, drawn, outside, invalid, lit}.
  picture(pix, v, report, width, height) {
    const r = new Float64Array(this.x.memory.buffer, report, 4);
    return {
      pixels: new Uint8ClampedArray(this.x.memory.buffer, pix, width * height * 4).slice(),
      view: Array.from(new Float64Array(this.x.memory.buffer, v, 4)),
      drawn: r[0],
      outside: r[1],
      invalid: r[2],
      lit: r[3],
    };
  }

  // The density picture as `vt plot` draws it: {pixels (RGBA bytes), view
  // [x0, x1, y0, y1], drawn, outside, invalid, lit (pixels)}. view: null
  // fits it to the orbit.
  density(id, { transient = 1000, points = 1000000, ax, ay, width, height, view = null, style = 0 }) {
    const pix = this.buffer('pixels', width * height * 4);
    const v = this.buffer('view', 4 * 8);
    const report = this.buffer('report', 4 * 8);
    const views = new Float64Array(this.x.memory.buffer, v, 4);
    if (view) views.set(view);
    const ok = this.x.vt_density(id, transient, points, ax, ay, width, height, v, view ? 0 : 1, style, pix, report);
    if (!ok) throw new Error(this.error());
    return this.picture(pix, v, report, width, height);
  }

  // The bifurcation diagram of `vt plot --sweep`: a new instance of the
  // class per column, made with the messages, then `selector` at the
  // column's value, from `from` to `to`; {pixels, view, drawn, outside,
  // invalid, lit} as density's.
  // The Lyapunov spectrum of `vt lyapunov --spectrum` for a new instance of
  // the class with the messages: {exponents, errors (per step), dimension,
  // dimensionError, dt (0 for none), kinks}, or {blowup: step}.
  spectrum(name, messages, { steps = 100000, transient = 1000 } = {}) {
    const out = this.buffer('spectrum', 8 * 160);
    const n = this.withTexts([name, messages.join('\n')], (c, m) => this.x.vt_spectrum(c, m, steps, transient, out));
    if (n === 0) throw new Error(this.error());
    if (n < 0) return { blowup: -n };
    const r = new Float64Array(this.x.memory.buffer, out, 2 * n + 4);
    return {
      exponents: Array.from(r.subarray(0, n)),
      errors: Array.from(r.subarray(n, 2 * n)),
      dimension: r[2 * n],
      dimensionError: r[2 * n + 1],
      dt: r[2 * n + 2],
      kinks: r[2 * n + 3] !== 0,
    };
  }

  // The section picture of `vt plot --section --bare` (one orbit): the
  // crossings of outlet = value going up (direction 0), down (1) or both
  // (2), their outlets ax across and ay up; as density's result.
  section(id, { outlet, value, direction = 0, transient = 1000, points = 100000, ax, ay, width, height, view = null, style = 0 }) {
    const pix = this.buffer('pixels', width * height * 4);
    const v = this.buffer('view', 4 * 8);
    const report = this.buffer('report', 4 * 8);
    const views = new Float64Array(this.x.memory.buffer, v, 4);
    views.set(view || [0, 1, 0, 1]);
    const ok = this.x.vt_section(id, outlet, value, direction, transient, points, ax, ay, width, height, v, view ? 0 : 1, style, pix, report);
    if (!ok) throw new Error(this.error());
    return this.picture(pix, v, report, width, height);
  }

  sweep(name, messages, { selector, from, to, columns, height, transient = 1000, points = 200, outlet = 0, style = 0 }) {
    const pix = this.buffer('pixels', columns * height * 4);
    const v = this.buffer('view', 4 * 8);
    const report = this.buffer('report', 4 * 8);
    const ok = this.withTexts([name, messages.join('\n'), selector], (n, m, sel) =>
      this.x.vt_sweep(n, m, sel, from, to, columns, transient, points, outlet, height, style, pix, v, report),
    );
    if (!ok) throw new Error(this.error());
    return this.picture(pix, v, report, columns, height);
  }

  // ---- sound: the voice of `vt render` and the Pd signal objects ----------
  // From then on send() takes `freq F` and `interp N` for the voice, by its
  // rule (a refusal throws). The frequency and interpolation start as those
  // of instance `from`'s voice (0, none, when there is none).
  voice(id, from = 0) {
    if (!this.x.vt_voice(id, from)) throw new Error('no such instance');
  }

  // The iteration frequency, rounded to a float as `vt render --freq` rounds it.
  freq(id, hz) {
    if (!this.x.vt_freq(id, hz)) throw new Error('no such instance with a voice');
  }

  // The interpolation, 0 none, 1 linear, 2 cubic, as `interp k` (another k throws).
  interp(id, k) {
    if (!this.x.vt_interp(id, k)) throw new Error(this.error());
  }

  // n samples per outlet at the voice's frequency, DC removed as by
  // `vt render --dc-block DC` where dc > 0: a Float32Array of the outlets
  // one after the other (n each), valid until the next call. What the voice
  // posted meanwhile (the orbit blew up) is left in this.posted.
  process(id, n, samplerate, dc = 0) {
    const m = this.outlets(id);
    const ptr = this.buffer('samples', n * m * 4);
    this.posted = this.x.vt_process(id, n, samplerate, dc, ptr) < 0 ? this.error() : null;
    return new Float32Array(this.x.memory.buffer, ptr, n * m);
  }
}

// The messages that make the setting on screen: the preset's, then one per
// slider moved away from the preset. A slider that only set carries goes in
// one set message holding every position.
export function settingMessages(cls, presetName, values) {
  const preset = cls.presets.find((p) => p.name === presetName);
  const out = preset ? [...preset.messages] : [];
  const start = presetValues(cls, presetName);
  const setList = start.setList.slice();
  let setChanged = false;
  for (const s of cls.sliders) {
    const text = values[s.name];
    if (text === undefined || text === start.values[s.name]) continue;
    if (s.message) {
      out.push(`${s.name} ${text}`);
    } else {
      while (setList.length <= s.position) setList.push('0');
      setList[s.position] = text;
      setChanged = true;
    }
  }
  if (setChanged) out.push(`set ${setList.join(' ')}`);
  return out;
}

// The sliders' values after a preset, as texts: the slider's default unless
// the preset's messages set it, by its value message or its place in set.
export function presetValues(cls, presetName) {
  const preset = cls.presets.find((p) => p.name === presetName);
  const values = {};
  for (const s of cls.sliders) values[s.name] = s.text;
  let setList = [];
  for (const m of preset ? preset.messages : []) {
    const words = m.trim().split(/\s+/);
    if (words[0] === 'set') {
      setList = words.slice(1);
      for (const s of cls.sliders) if (s.position >= 0 && s.position < setList.length) values[s.name] = setList[s.position];
    } else if (words.length === 2) {
      for (const s of cls.sliders) if (s.message && s.name === words[0]) values[s.name] = words[1];
    }
  }
  if (!setList.length) {
    for (const s of cls.sliders) if (s.position >= 0) {
      while (setList.length <= s.position) setList.push('0');
      setList[s.position] = values[s.name];
    }
  }
  return { values, setList };
}

// The outlets a density picture plots, as vt plot picks them.
export function axes(cls) {
  if (cls.picture.given) return [cls.picture.x, cls.picture.y];
  return [0, cls.outlets.length > 1 ? 1 : 0];
}

// A word for a shell: quoted when it holds anything but safe characters.
export function shellWord(w) {
  return /^[A-Za-z0-9_.,:\/=+-]+$/.test(w) ? w : `'${w.replace(/'/g, `'\\''`)}'`;
}
