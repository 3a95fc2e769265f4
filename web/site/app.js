// The page: pick a system, move its parameters, see its orbit's density (or
// its outlets against the step) and hear its outlets, all computed by the
// objects themselves in vt.wasm.
import { Vt, settingMessages, presetValues, axes, shellWord } from './vt.js';

const $ = (id) => document.getElementById(id);
const SIZE = 560; // the picture, in pixels: `vt plot --bare --size 560x560`
const TRANSIENT = 1000; // as vt plot's density pictures
const SERIES = 1000; // steps in the series view, as vt plot --series

const state = {
  vt: null,
  bytes: null,
  classes: [],
  cls: null,
  preset: '',
  values: {}, // slider name -> the value as sent
  view: 'density',
  points: 300000,
  sweep: null, // {name, from, to, points}: the sweep view's parameter and range
  plane: null, // {outlet, value}: the section view's plane, crossed going up
  extent: null, // the density picture's view, for the sound's scale
  audio: null, // {context, node}
  freq: 0,
  rate: 48000, // the audio context's, once there is one; vt render's default before
};

function notice(text) {
  const n = $('notice');
  n.textContent = text;
  n.hidden = !text;
}

// ---- the setting ---------------------------------------------------------------

function messages() {
  return settingMessages(state.cls, state.preset, state.values);
}

function decimals(step) {
  return Math.max(0, Math.ceil(-Math.log10(step) - 1e-9));
}

function pickClass(name, preset, view) {
  const cls = state.classes.find((c) => c.name === name) || state.classes[0];
  state.cls = cls;
  $('class').value = cls.name;
  const sel = $('preset');
  sel.replaceChildren(new Option('(defaults)', ''));
  for (const p of cls.presets) sel.add(new Option(`${p.name}: ${p.about}`, p.name));
  $('title').textContent = `${cls.name}: ${cls.title}`;
  $('about').textContent = cls.about;
  $('equations').textContent = cls.equations.join('\n');
  // The class's gallery picture says how it looks best: its preset, and a
  // series where it draws one. An integer sequence reads best as a series.
  const gallery = cls.gallery.split(/\s+/);
  const galleryPreset = gallery.includes('--preset') ? gallery[gallery.indexOf('--preset') + 1] : null;
  const sweepable = cls.sliders.filter((s) => s.message && !s.int);
  const g = gallery.indexOf('--sweep');
  const gallerySweep = g >= 0 ? sweepable.find((s) => s.name === gallery[g + 1]) : null;
  const galleryPoints = gallery.includes('--points') ? Number(gallery[gallery.indexOf('--points') + 1]) : 200;
  state.sweep = gallerySweep
    ? { name: gallerySweep.name, from: Number(gallery[g + 2]), to: Number(gallery[g + 3]), points: galleryPoints }
    : sweepable[0]
    ? { name: sweepable[0].name, from: sweepable[0].lo, to: sweepable[0].hi, points: 200 }
    : null;
  const box = $('sweep');
  box.replaceChildren(...sweepable.map((s) => new Option(s.name, s.name)));
  if (state.sweep) box.value = state.sweep.name;
  $('view').querySelector('[value=sweep]').disabled = !state.sweep;
  // A section needs two outlets besides its plane's; by default the plane
  // of the picture's upward outlet through the middle of its range.
  const [, up] = axes(cls);
  state.plane = cls.outlets.length >= 3
    ? { outlet: up, value: cls.picture.given ? Number(((cls.picture.y0 + cls.picture.y1) / 2).toPrecision(4)) : 0 }
    : null;
  $('view').querySelector('[value=section]').disabled = !state.plane;
  $('plane-outlet').replaceChildren(...cls.outlets.map((o, k) => new Option(o.label, String(k))));
  if (state.plane) {
    $('plane-outlet').value = String(state.plane.outlet);
    $('plane-value').value = String(state.plane.value);
  }
  if (state.view === 'section' && !state.plane) state.view = 'density';
  if (cls.count || cls.outlets.every((o) => o.int) || gallery.includes('--series')) state.view = 'series';
  else if (gallerySweep) state.view = 'sweep';
  else if (state.view === 'sweep' && !state.sweep) state.view = 'density';
  if (view && (view !== 'sweep' || state.sweep) && (view !== 'section' || state.plane)) state.view = view;
  $('view').value = state.view;
  showViewControls();
  const first = cls.presets.find((p) => p.name === galleryPreset) || cls.presets[0];
  pickPreset(preset ?? (first ? first.name : ''));
}

function pickPreset(name) {
  state.preset = name;
  $('preset').value = name;
  state.values = { ...presetValues(state.cls, name).values };
  buildSliders();
  changed(true);
}

function buildSliders() {
  const box = $('sliders');
  box.replaceChildren();
  if (!state.cls.sliders.length) {
    const p = document.createElement('p');
    p.className = 'small';
    p.textContent = state.cls.stateless || 'no parameters to move: pick a preset';
    box.append(p);
  }
  for (const s of state.cls.sliders) {
    const row = document.createElement('div');
    row.className = 'slider';
    const label = document.createElement('label');
    label.textContent = s.name;
    label.htmlFor = `slider-${s.name}`;
    const input = document.createElement('input');
    input.type = 'range';
    input.id = `slider-${s.name}`;
    input.min = s.lo;
    input.max = s.hi;
    input.step = s.step;
    input.value = Number(state.values[s.name]);
    input.setAttribute('aria-label', `${s.name}, from ${s.lo} to ${s.hi}`);
    const out = document.createElement('output');
    out.textContent = state.values[s.name];
    input.addEventListener('input', () => {
      const text = Number(input.value).toFixed(s.int ? 0 : decimals(s.step));
      state.values[s.name] = text;
      out.textContent = text;
      changed(false, s);
    });
    row.append(label, input, out);
    box.append(row);
  }
}

// ---- drawing -----------------------------------------------------------------

let pending = false;
// Something on screen changed: a new class or preset (rebuild), a slider,
// or the picture's settings (neither). A playing sound follows: a slider's
// value message reaches the playing instance, anything else makes it anew.
function changed(rebuild, slider) {
  if (state.audio && (rebuild || slider)) {
    const port = state.audio.node.port;
    if (slider && slider.message) port.postMessage({ send: `${slider.name} ${state.values[slider.name]}` });
    else port.postMessage({ setup: { cls: state.cls.name, messages: messages(), outlets: soundSettings().outlets } });
    showChannels();
  }
  commands();
  if (pending) return;
  pending = true;
  requestAnimationFrame(() => {
    pending = false;
    draw();
  });
}

// The setting's messages without the swept parameter's own, which the sweep sets.
function sweepMessages() {
  const values = { ...state.values };
  delete values[state.sweep.name];
  return settingMessages(state.cls, state.preset, { ...values, [state.sweep.name]: presetValues(state.cls, state.preset).values[state.sweep.name] });
}

function withInstance(f) {
  const vt = state.vt;
  const id = vt.create(state.cls.name, '');
  try {
    for (const m of messages()) vt.send(id, m);
    return f(id);
  } finally {
    vt.destroy(id);
  }
}

function draw() {
  const canvas = $('picture');
  const g = canvas.getContext('2d');
  const t0 = performance.now();
  try {
    if (state.view === 'density') {
      const [ax, ay] = axes(state.cls);
      const r = withInstance((id) =>
        state.vt.density(id, { transient: TRANSIENT, points: state.points, ax, ay, width: SIZE, height: SIZE }),
      );
      g.putImageData(new ImageData(r.pixels, SIZE, SIZE), 0, 0);
      state.extent = r.view;
      commands(); // the sound's gain follows the picture's extent
      if (state.audio) state.audio.node.port.postMessage({ gain: soundSettings().gain });
      const ms = performance.now() - t0;
      const names = state.cls.outlets.map((o) => o.label);
      const across = ax === ay ? `${names[ax]}(n) across, ${names[ax]}(n+1) up` : `${names[ax]} across, ${names[ay]} up`;
      const lit = r.lit;
      $('status').textContent =
        `${state.points.toLocaleString('en')} points in ${ms.toFixed(0)} ms: ${across}, ` +
        `x from ${fmt(r.view[0])} to ${fmt(r.view[1])}, y from ${fmt(r.view[2])} to ${fmt(r.view[3])}` +
        (r.outside || r.invalid ? `; ${r.outside} outside, ${r.invalid} NaN or infinite` : '') +
        (lit < 100 ? `. The orbit has settled on ${lit === 1 ? 'one pixel' : `${lit} pixels`}: try the series view or another setting.` : '');
    } else if (state.view === 'section') {
      const p = state.plane;
      const [ax, ay] = sectionAxes();
      const r = withInstance((id) =>
        state.vt.section(id, { outlet: p.outlet, value: p.value, transient: TRANSIENT, points: SECTION, ax, ay, width: SIZE, height: SIZE }),
      );
      g.putImageData(new ImageData(r.pixels, SIZE, SIZE), 0, 0);
      const ms = performance.now() - t0;
      const names = state.cls.outlets.map((o) => o.label);
      $('status').textContent = r.drawn
        ? `${r.drawn.toLocaleString('en')} crossings of ${names[p.outlet]} = ${p.value} (up) in ${ms.toFixed(0)} ms: ` +
          `${names[ax]} across from ${fmt(r.view[0])} to ${fmt(r.view[1])}, ${names[ay]} up from ${fmt(r.view[2])} to ${fmt(r.view[3])}`
        : `the orbit does not cross ${names[p.outlet]} = ${p.value} (up) within ${(SECTION * 1000).toLocaleString('en')} steps`;
    } else if (state.view === 'sweep') {
      const w = state.sweep;
      const [ax] = axes(state.cls);
      const r = state.vt.sweep(state.cls.name, sweepMessages(), {
        selector: w.name, from: w.from, to: w.to, columns: SIZE, height: SIZE, points: w.points, outlet: ax,
      });
      g.putImageData(new ImageData(r.pixels, SIZE, SIZE), 0, 0);
      const ms = performance.now() - t0;
      $('status').textContent =
        `${SIZE} columns of ${w.points} points in ${ms.toFixed(0)} ms: ${w.name} from ${fmt(w.from)} to ${fmt(w.to)} across, ` +
        `${state.cls.outlets[ax].label} from ${fmt(r.view[2])} to ${fmt(r.view[3])} up`;
    } else {
      const count = state.cls.count;
      const rows = withInstance((id) => (count ? counted(id, count) : state.vt.run(id, SERIES)));
      series(g, rows, state.cls.outlets.length);
      $('status').textContent = count
        ? `the numbers 0 to ${count - 1} at the inlet, each followed by a bang`
        : `${SERIES} steps of every outlet`;
    }
    canvas.dataset.drawn = String(Number(canvas.dataset.drawn || 0) + 1);
    spectrum();
  } catch (err) {
    g.fillStyle = '#08080d';
    g.fillRect(0, 0, SIZE, SIZE);
    $('status').textContent = String(err.message || err);
  }
}

const SECTION = 100000; // crossings in the section view, as vt plot --section
const SPECTRUM = 100000; // steps of the spectrum readout

// The outlets a section draws: the first two besides its plane's.
function sectionAxes() {
  const others = state.cls.outlets.map((_, k) => k).filter((k) => k !== state.plane.outlet);
  return [others[0], others[1]];
}

// The Lyapunov spectrum of the setting on screen, for a class with a tangent map.
function spectrum() {
  const line = $('spectrum');
  if (!state.cls.tangent) {
    line.textContent = '';
    return;
  }
  try {
    const s = state.vt.spectrum(state.cls.name, messages(), { steps: SPECTRUM, transient: TRANSIENT });
    if (s.blowup) {
      line.textContent = `Lyapunov spectrum: the orbit blows up at step ${s.blowup}`;
      return;
    }
    const per = s.dt > 0 ? s.dt : 1;
    const shown = s.exponents.map((e, k) => `${fmt(e / per)} \u00b1 ${Number((s.errors[k] / per).toPrecision(2))}`);
    line.textContent =
      `Lyapunov spectrum over ${SPECTRUM.toLocaleString('en')} steps: ${shown.join(', ')} ` +
      `${s.dt > 0 ? 'per unit of time' : 'per step'}; Kaplan\u2013Yorke dimension ${fmt(s.dimension)}` +
      (s.kinks ? ' (one-sided derivatives at the step\'s kinks)' : '');
  } catch (err) {
    line.textContent = String(err.message || err);
  }
}

// What a class whose bang does not step sends for each of 0 to count - 1
// at the inlet, each followed by a bang: its table.
function counted(id, count) {
  const m = state.cls.outlets.length;
  const rows = new Float64Array(count * m);
  for (let k = 0; k < count; ++k) {
    state.vt.send(id, String(k));
    rows.set(state.vt.run(id, 1), k * m);
  }
  return rows;
}

function fmt(v) {
  return Number(v.toPrecision(4)).toString();
}

const COLOURS = ['#e6a040', '#50b8e0', '#d070c0', '#80c860', '#e06060', '#c0c0c0'];

// The outlets against the step, each in its colour, over their joint extent.
function series(g, rows, m) {
  const n = rows.length / m;
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of rows) if (Number.isFinite(v)) (lo = Math.min(lo, v)), (hi = Math.max(hi, v));
  g.fillStyle = '#08080d';
  g.fillRect(0, 0, SIZE, SIZE);
  if (!(hi >= lo)) return;
  if (hi === lo) (lo -= 0.5), (hi += 0.5);
  const pad = (hi - lo) * 0.03;
  lo -= pad;
  hi += pad;
  const names = state.cls.outlets.map((o) => o.label);
  for (let j = 0; j < m; ++j) {
    g.strokeStyle = COLOURS[j % COLOURS.length];
    g.lineWidth = 1.2;
    g.beginPath();
    let pen = false;
    for (let k = 0; k < n; ++k) {
      const v = rows[k * m + j];
      if (!Number.isFinite(v)) {
        pen = false;
        continue;
      }
      const x = (k / Math.max(1, n - 1)) * (SIZE - 1);
      const y = ((hi - v) / (hi - lo)) * (SIZE - 1);
      if (pen) g.lineTo(x, y);
      else g.moveTo(x, y);
      pen = true;
    }
    g.stroke();
    g.fillStyle = g.strokeStyle;
    g.font = '14px system-ui, sans-serif';
    g.fillText(names[j], 10 + 60 * j, 20);
  }
}

// ---- the same natively ---------------------------------------------------------

function commands() {
  const cls = state.cls;
  const extra = (state.view === 'sweep' ? sweepMessages() : messages()).slice(presetLength());
  const m = extra.flatMap((x) => ['-m', x]);
  const preset = state.preset ? ['--preset', state.preset] : [];
  const w = state.sweep;
  const plot =
    state.view === 'series' && cls.count
      ? null
      : state.view === 'sweep'
      ? ['vt', 'plot', '-o', `${cls.name}.png`, ...preset, ...m, '--sweep', w.name, String(w.from), String(w.to),
          ...(w.points !== 200 ? ['--points', String(w.points)] : []), '--size', `${SIZE}x${SIZE}`, '--bare', cls.name]
      : state.view === 'density'
      ? ['vt', 'plot', '-o', `${cls.name}.png`, ...preset, ...m, '--points', String(state.points), '--size', `${SIZE}x${SIZE}`, '--bare', cls.name]
      : state.view === 'section'
      ? ['vt', 'plot', '-o', `${cls.name}.png`, ...preset, ...m, '--section', `${cls.outlets[state.plane.outlet].label} = ${state.plane.value}`,
          '--axes', sectionAxes().join(','), '--points', String(SECTION), '--size', `${SIZE}x${SIZE}`, '--bare', cls.name]
      : ['vt', 'plot', '-o', `${cls.name}.png`, ...preset, ...m, '--series', '--points', String(SERIES), cls.name];
  $('plot-command').textContent = plot
    ? plot.map(shellWord).join(' ')
    : // vt run reads the numbers, each followed by a bang, one a line
      ['printf', "'%s\\n'", ...messages().map(shellWord), `$(printf '%s bang ' $(seq 0 ${cls.count - 1}))`, '|', 'vt', 'run', cls.name].join(' ');
  const sound = soundSettings();
  const render = ['vt', 'render', '-o', `${cls.name}.wav`, ...messages().flatMap((x) => ['-m', x]), '--freq', String(state.freq),
    '--interp', ['none', 'linear', 'cubic'][sound.interp], ...(state.rate !== 48000 ? ['--samplerate', String(state.rate)] : []), '--outlets', sound.outlets.join(','),
    ...(sound.dc ? ['--dc-block', String(sound.dc)] : []), '--gain', String(sound.gain), '--seconds', '10', cls.name];
  $('render-command').textContent = render.map(shellWord).join(' ');
  $('spectrum-command').textContent = cls.tangent
    ? ['vt', 'lyapunov', '--spectrum', '--steps', String(SPECTRUM), ...preset, ...m, cls.name].map(shellWord).join(' ')
    : '';
  $('exactness').textContent = cls.calls.length
    ? `${cls.name} calls ${cls.calls.join(' and ')}: each call here agrees with the native C library's to within its last bit, ` +
      'so the orbit parts from the native one after a while, as between any two C libraries.'
    : `${cls.name} calls no sin, cos or exp: its orbit here is the native one, bit for bit.`;
}

function presetLength() {
  const p = state.cls.presets.find((x) => x.name === state.preset);
  return p ? p.messages.length : 0;
}

// ---- sound ---------------------------------------------------------------------

// Left and right play the picture's outlets. The gain brings the picture's
// extent to about -1 to 1 and puts the volume on top, to three digits, so
// that vt render's --gain takes the same number.
const DC_HZ = 5; // vt render --dc-block's default
function soundSettings() {
  const [ax, ay] = axes(state.cls);
  const e = state.extent || [-1, 1, -1, 1];
  const span = Math.max(e[1] - e[0], e[3] - e[2], 1e-9);
  const volume = 10 ** (Number($('volume').value) / 20);
  const gain = Number(((2 / span) * volume).toPrecision(3));
  return { outlets: [ax, ay], gain, interp: Number($('interp').value), dc: $('dc').checked ? DC_HZ : 0 };
}

// The iteration frequency: 1 Hz to 96 kHz on a logarithmic slider, to three
// significant digits.
const FREQ_TOP = Math.log10(96000);
function freqFromSlider() {
  const f = 10 ** (Number($('freq').value) * FREQ_TOP);
  return Number(f.toPrecision(3));
}

// What the worklet needs to play the setting on screen.
function workletOptions() {
  const s = soundSettings();
  return { bytes: state.bytes, cls: state.cls.name, messages: messages(), outlets: s.outlets, freq: state.freq, interp: s.interp, gain: s.gain, dc: s.dc };
}
state.workletOptions = workletOptions;

async function play() {
  if (state.audio) {
    await state.audio.context.close();
    state.audio = null;
    showChannels();
    $('play').classList.remove('on');
    $('play').textContent = '\u25b6 play';
    return;
  }
  const context = new AudioContext({ latencyHint: 'interactive' });
  await context.audioWorklet.addModule('worklet.js');
  state.rate = context.sampleRate;
  const node = new AudioWorkletNode(context, 'vt-voice', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    processorOptions: workletOptions(),
  });
  commands();
  node.port.onmessage = (e) => {
    if (e.data.error) $('status').textContent = e.data.error;
  };
  node.connect(context.destination);
  state.audio = { context, node };
  $('play').classList.add('on');
  $('play').textContent = '\u25a0 stop';
  showChannels();
}

// The points belong to the density view, the parameter to the sweep, the plane to the section.
function showViewControls() {
  $('sweep-box').hidden = state.view !== 'sweep';
  $('points-box').hidden = state.view !== 'density';
  $('plane-box').hidden = state.view !== 'section';
}

function showChannels() {
  const names = state.cls.outlets.map((o) => o.label);
  const [left, right] = soundSettings().outlets;
  $('channels').textContent = state.audio ? `left: ${names[left]}, right: ${names[right]}` : '';
}

function soundControls() {
  const send = (m) => state.audio && state.audio.node.port.postMessage(m);
  const showFreq = () => ($('freq-out').textContent = `${state.freq.toLocaleString('en')} Hz`);
  state.freq = 24000; // half of 48 kHz, vt render's default
  $('freq').value = String(Math.log10(state.freq) / FREQ_TOP);
  showFreq();
  $('freq').addEventListener('input', () => {
    state.freq = freqFromSlider();
    showFreq();
    send({ freq: state.freq });
    commands();
  });
  const showVolume = () => ($('volume-out').textContent = `${$('volume').value} dB`);
  showVolume();
  $('volume').addEventListener('input', () => {
    showVolume();
    send({ gain: soundSettings().gain });
    commands();
  });
  $('interp').addEventListener('change', () => {
    send({ interp: Number($('interp').value) });
    commands();
  });
  $('dc').addEventListener('change', () => {
    send({ dc: soundSettings().dc });
    commands();
  });
}

// ---- keys and start-up -----------------------------------------------------------

function keys() {
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const tag = document.activeElement ? document.activeElement.tagName : '';
    if (tag === 'SELECT' && e.key !== ' ') return;
    if (tag === 'INPUT' && document.activeElement.type === 'number') return;
    const step = (d) => {
      const k = state.classes.indexOf(state.cls);
      pickClass(state.classes[(k + d + state.classes.length) % state.classes.length].name);
    };
    if (e.key === ' ' && tag !== 'BUTTON') {
      e.preventDefault();
      if (!$('play').disabled) play();
    } else if (e.key === 'j') step(1);
    else if (e.key === 'k') step(-1);
    else if (e.key === 'p') {
      const names = ['', ...state.cls.presets.map((p) => p.name)];
      pickPreset(names[(names.indexOf(state.preset) + 1) % names.length]);
    } else if (e.key === 's') {
      const views = ['density', 'series', ...(state.sweep ? ['sweep'] : []), ...(state.plane ? ['section'] : [])];
      state.view = views[(views.indexOf(state.view) + 1) % views.length];
      $('view').value = state.view;
      showViewControls();
      changed(false);
    }
  });
}

async function start() {
  if (typeof WebAssembly !== 'object') {
    notice('This browser has no WebAssembly: the objects cannot run here. Any current browser has it.');
    return;
  }
  const response = await fetch('vt.wasm');
  if (!response.ok) throw new Error(`vt.wasm: ${response.status} ${response.statusText}`);
  state.bytes = await response.arrayBuffer();
  state.vt = await Vt.load(state.bytes.slice(0));
  state.classes = state.vt.catalog();
  for (const c of state.classes) $('class').add(new Option(`${c.name}: ${c.title}`, c.name));
  $('class').addEventListener('change', () => pickClass($('class').value));
  $('preset').addEventListener('change', () => pickPreset($('preset').value));
  $('points').addEventListener('change', () => {
    state.points = Number($('points').value);
    changed(false);
  });
  $('view').addEventListener('change', () => {
    state.view = $('view').value;
    showViewControls();
    changed(false);
  });
  $('sweep').addEventListener('change', () => {
    const s = state.cls.sliders.find((x) => x.name === $('sweep').value);
    state.sweep = { name: s.name, from: s.lo, to: s.hi, points: 200 };
    changed(false);
  });
  const plane = () => {
    const value = Number($('plane-value').value);
    if (!state.plane || !Number.isFinite(value)) return;
    state.plane = { outlet: Number($('plane-outlet').value), value };
    changed(false);
  };
  $('plane-outlet').addEventListener('change', plane);
  $('plane-value').addEventListener('change', plane);
  soundControls();
  keys();
  if (typeof AudioWorkletNode === 'function' && window.isSecureContext) {
    $('play').disabled = false;
    $('play').addEventListener('click', () => play().catch((err) => notice(`Sound failed: ${err.message || err}`)));
  } else {
    notice(
      window.isSecureContext
        ? 'This browser has no AudioWorklet: the pictures work, the sound does not.'
        : 'Sound needs a secure page (https, or http on localhost): the pictures work, the sound does not.',
    );
  }
  const wanted = new URLSearchParams(location.search);
  pickClass(wanted.get('class') || 'vt-lorenz', wanted.get('preset') ?? undefined, wanted.get('view'));
  document.body.dataset.ready = 'yes';
}

window.vtPage = state; // for the tests
start().catch((err) => notice(`The page could not start: ${err.message || err}`));
