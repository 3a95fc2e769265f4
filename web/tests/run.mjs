// The page's tests in headless Chromium, each a table over the classes:
// orbits against `vt orbit`, density pictures against `vt plot`, the audio
// worklet against `vt render`, the page itself, and screenshots.
//   node web/tests/run.mjs --site build/web --vt build/bin/vt --plugins build/plugins --out build/web-test
// Exits 77 (skipped) with one line when something it needs is missing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, findChromium, launch, vt, orbit, readWav, Report } from './harness.mjs';
import { presetValues, settingMessages } from '../site/vt.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: 'build/web', vt: 'build/bin/vt', plugins: 'build/plugins', out: 'build/web-test' };
for (let k = 2; k + 1 < process.argv.length; k += 2) opts[process.argv[k].replace(/^--/, '')] = process.argv[k + 1];

function skip(why) {
  console.log(`web tests skipped: ${why} (scripts/setup web, then make web)`);
  process.exit(77);
}

let puppeteer;
try {
  puppeteer = (await import(path.join(here, '../node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
} catch {
  skip('puppeteer-core is not installed in web/node_modules');
}
const chromium = findChromium();
if (!chromium) skip('no chromium on PATH (or set VT_CHROMIUM)');
if (!fs.existsSync(path.join(opts.site, 'vt.wasm'))) skip(`no site in ${opts.site}`);

const report = new Report();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-test-'));
fs.mkdirSync(opts.out, { recursive: true });
const server = await serve(opts.site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch(puppeteer, chromium);

// A page of the site, ready, with its console errors collected.
async function open(query = '') {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url + query);
  await page.waitForFunction(() => document.body.dataset.ready === 'yes' && document.getElementById('picture').dataset.drawn, {
    timeout: 30000,
  });
  return { page, errors };
}

const b64 = (s) => new Float64Array(new Uint8Array(Buffer.from(s, 'base64')).buffer);
// How many doubles lie between a and b, for two of the same sign.
const ulps = (a, b) => {
  const [x, y] = new BigInt64Array(new Float64Array([a, b]).buffer);
  const d = x - y;
  return Math.sign(a) === Math.sign(b) ? Number(d < 0n ? -d : d) : Infinity;
};
const bitsEqual = (a, b) => (Number.isNaN(a) && Number.isNaN(b)) || Object.is(a, b);

const { page: main, errors: mainErrors } = await open();
const classes = await main.evaluate(() => window.vtPage.classes);
const presetOf = (c) => (c.presets[0] ? c.presets[0].name : '');

// ---- what the classes call ---------------------------------------------------------
// The class data's calls, which the page states, are the C library functions
// of sin, cos, tan, exp, tanh and log that the native plug-in imports
// (sincos is both sin and cos).
await report.group('calls', async () => {
  for (const c of classes) {
    const so = path.join(opts.plugins, `${c.name}.so`);
    const names = execFileSync('nm', ['-D', '--undefined-only', so]).toString();
    const found = new Set();
    for (const [, fn] of names.matchAll(/\s(\w+)@/g)) {
      if (fn === 'sincos') found.add('sin').add('cos');
      else if (['sin', 'cos', 'tan', 'exp', 'tanh', 'log'].includes(fn)) found.add(fn);
    }
    const want = [...found].sort().join(' ');
    const have = [...c.calls].sort().join(' ');
    report.check(`calls ${c.name}`, want === have, `the plug-in imports ${want || 'none'}, the class data says ${have || 'none'}`);
  }
});

// ---- sliders ---------------------------------------------------------------------
// Every preset puts each slider within its range, and the slider's messages
// reach the class (a value message, or set at the slider's position).
await report.group('sliders', async () => {
  for (const c of classes) {
    const outside = [];
    for (const p of ['', ...c.presets.map((x) => x.name)]) {
      const { values } = presetValues(c, p);
      for (const s of c.sliders) {
        const v = Number(values[s.name]);
        if (!(v >= s.lo && v <= s.hi)) outside.push(`${p || '(defaults)'}: ${s.name} ${values[s.name]}`);
      }
    }
    const moved = Object.fromEntries(c.sliders.map((s) => [s.name, String(s.hi)]));
    const refused = await main.evaluate(
      (name, messages) => {
        const vt = window.vtPage.vt;
        const id = vt.create(name, '');
        try {
          for (const m of messages) vt.send(id, m);
          return '';
        } catch (err) {
          return String(err.message);
        } finally {
          vt.destroy(id);
        }
      },
      c.name,
      settingMessages(c, presetOf(c), moved),
    );
    report.check(`sliders ${c.name}`, !outside.length && !refused, [...outside, refused].filter(Boolean).join('; '));
  }
});

// ---- orbits ------------------------------------------------------------------
// Classes that call no sin, cos or exp: the page's orbit is vt orbit's to the
// bit. The others: equal until the first difference, which lies in the last
// bits (16 units in the last place at most; 1 to 8 are seen), not a wrong
// formula.
await report.group('orbits', async () => {
  const n = 4000;
  for (const c of classes) {
    const preset = presetOf(c);
    const native = orbit(opts.vt, ['-n', String(n), ...(preset ? ['--preset', preset] : []), c.name]);
    const mine = b64(
      await main.evaluate(
        (name, messages, n) => {
          const vt = window.vtPage.vt;
          const id = vt.create(name, '');
          for (const m of messages) vt.send(id, m);
          const rows = vt.run(id, n);
          vt.destroy(id);
          let s = '';
          const bytes = new Uint8Array(rows.buffer);
          for (let k = 0; k < bytes.length; k += 0x8000) s += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
          return btoa(s);
        },
        c.name,
        preset ? c.presets[0].messages : [],
        n,
      ),
    );
    const m = c.outlets.length;
    let first = -1;
    for (let k = 0; k < n * m && first < 0; ++k) {
      const v = native[Math.floor(k / m)][k % m];
      if (!bitsEqual(v === undefined ? NaN : v, mine[k])) first = k;
    }
    const where = first < 0 ? 'equal' : `parts at bang ${Math.floor(first / m)}, outlet ${first % m}`;
    if (!c.calls.length) {
      report.check(`orbit ${c.name}`, first < 0, `${where} (${n} bangs)`);
    } else {
      const apart = first < 0 ? 0 : ulps(native[Math.floor(first / m)][first % m], mine[first]);
      report.check(`orbit ${c.name} (calls ${c.calls.join(', ')})`, apart <= 16, `${where}${first < 0 ? '' : ` by ${apart} ulp`}`);
    }
  }
});

// ---- density pictures ------------------------------------------------------------
// The page's picture against `vt plot --bare` of the same size and points:
// the same pixels where the orbit is the same; otherwise close: the mean
// over 16 x 16 blocks of the absolute difference of their mean colours, as
// a share of full scale, at most 0.01. For scale, in vt-clifford's classic
// picture: starting elsewhere on the attractor gives 0.005, a moved by 0.01
// gives 0.014, half the points 0.033 and the axes swapped 0.13. An orbit that
// fills its picture slowly (a flow that sticks near islands, an orbit that
// walks) lies farther than that from itself: the bound is then twice the
// largest distance between the native picture and the next three stretches of
// the same orbit.
const SIDE = 256;
const POINTS = 200000;
const BLOCK = 16;
const CLOSE = 0.01;

function blockDistance(a, b) {
  const n = SIDE / BLOCK;
  let sum = 0;
  for (let by = 0; by < n; ++by)
    for (let bx = 0; bx < n; ++bx)
      for (let ch = 0; ch < 3; ++ch) {
        let d = 0;
        for (let y = by * BLOCK; y < (by + 1) * BLOCK; ++y)
          for (let x = bx * BLOCK; x < (bx + 1) * BLOCK; ++x) d += a[(y * SIDE + x) * 4 + ch] - b[(y * SIDE + x) * 4 + ch];
        sum += Math.abs(d) / (BLOCK * BLOCK * 255);
      }
  return sum / (n * n * 3);
}

await report.group('density', async () => {
  for (const c of classes) {
    const preset = presetOf(c);
    const png = path.join(scratch, `${c.name}.png`);
    const plot = (file, transient) =>
      vt(opts.vt, ['plot', '-o', file, '--bare', '--size', `${SIDE}x${SIDE}`, '--points', String(POINTS), '--transient', String(transient), ...(preset ? ['--preset', preset] : []), c.name]);
    plot(png, 1000);
    const stretches = c.calls.length ? [1, 2, 3] : [];
    const next = stretches.map((k) => path.join(scratch, `${c.name}-next${k}.png`));
    stretches.forEach((k, j) => plot(next[j], 1000 + k * POINTS));
    const { mine, theirs, later } = await main.evaluate(
      async (name, messages, png, nextPngs, side, points) => {
        const page = window.vtPage;
        const id = page.vt.create(name, '');
        for (const m of messages) page.vt.send(id, m);
        const cls = page.classes.find((x) => x.name === name);
        const [ax, ay] = cls.picture.given ? [cls.picture.x, cls.picture.y] : [0, cls.outlets.length > 1 ? 1 : 0];
        const r = page.vt.density(id, { points, ax, ay, width: side, height: side });
        page.vt.destroy(id);
        const decode = async (text) => {
          const bytes = Uint8Array.from(atob(text), (ch) => ch.charCodeAt(0));
          const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
          const canvas = new OffscreenCanvas(side, side);
          const g = canvas.getContext('2d');
          g.drawImage(bitmap, 0, 0);
          return Array.from(g.getImageData(0, 0, side, side).data);
        };
        const later = [];
        for (const p of nextPngs) later.push(await decode(p));
        return { mine: Array.from(r.pixels), theirs: await decode(png), later };
      },
      c.name,
      preset ? c.presets[0].messages : [],
      fs.readFileSync(png).toString('base64'),
      next.map((file) => fs.readFileSync(file).toString('base64')),
      SIDE,
      POINTS,
    );
    let differ = 0;
    for (let k = 0; k < mine.length; k += 4)
      if (mine[k] !== theirs[k] || mine[k + 1] !== theirs[k + 1] || mine[k + 2] !== theirs[k + 2]) ++differ;
    if (!c.calls.length) {
      report.check(`density ${c.name}`, differ === 0, `${differ} of ${SIDE * SIDE} pixels differ`);
    } else {
      const d = blockDistance(mine, theirs);
      const bound = Math.max(CLOSE, 2 * Math.max(...later.map((p) => blockDistance(theirs, p))));
      report.check(`density ${c.name} (calls ${c.calls.join(', ')})`, d <= bound, `block distance ${d.toFixed(4)} (at most ${bound.toFixed(4)}), ${differ} pixels differ`);
    }
  }
});

// ---- sound -------------------------------------------------------------------
// The worklet in an OfflineAudioContext against vt render, sample for
// sample, with a message and a change of frequency or interpolation
// mid-run; as the voice makes them, and through the DC blocker and a gain.
// The worklet also gets messages vt render would refuse (`refused`): each
// posts the line of the voice's rule and changes nothing.
const SOUNDS = [
  { cls: 'vt-lorenz', messages: ['set 1 1 20 10 28 2.67 0.01'], freq: 3000, interp: 'cubic', at: [[70001, 'r 20'], [100000, 'freq 9000']],
    refused: [[80000, 'interp 5', 'vt-lorenz: "interp 5": interp takes 0 (none), 1 (linear) or 2 (cubic)']] },
  { cls: 'vt-henon', messages: ['a 1.4', 'b 0.3'], freq: 12000, interp: 'linear', at: [[50003, 'a 1.2'], [90000, 'interp 0']], dc: 5, gain: 0.3,
    refused: [[60000, 'freq', 'vt-henon: "freq": freq takes a number, the iteration frequency in Hz'],
      [60000, 'interp 1.5', 'vt-henon: "interp 1.5": interp takes 0 (none), 1 (linear) or 2 (cubic)']] },
];
const FRAMES = 144000;

// ---- the spectrum and sections ------------------------------------------------------
// The page's spectrum against vt lyapunov --spectrum --json, to the bit for
// a class that calls no C library function, within three error bars for
// the others; the section view against vt plot --section, pixel for pixel.
await report.group('spectrum', async () => {
  for (const c of classes.filter((x) => x.tangent)) {
    const preset = presetOf(c);
    const messages = preset ? c.presets[0].messages : [];
    const native = JSON.parse(
      vt(opts.vt, ['lyapunov', '--spectrum', '--json', '--steps', '10000', ...(preset ? ['--preset', preset] : []), c.name]),
    );
    const mine = await main.evaluate((name, m) => window.vtPage.vt.spectrum(name, m, { steps: 10000 }), c.name, messages);
    if (native.outcome !== 'ok') {
      report.check(`spectrum ${c.name}`, mine.blowup === native.at, `blows up at ${mine.blowup}, natively at ${native.at}`);
      continue;
    }
    const exact = !c.calls.length;
    const near = mine.exponents.every((e, k) =>
      exact ? bitsEqual(e, native.exponents[k]) : Math.abs(e - native.exponents[k]) <= 3 * (mine.errors[k] + native.errors[k]),
    );
    report.check(`spectrum ${c.name}${exact ? '' : ` (calls ${c.calls.join(', ')})`}`,
      near && (!exact || bitsEqual(mine.dimension, native.dimension)),
      `${mine.exponents.join(' ')} against ${native.exponents.join(' ')}`);
  }
  for (const [name, plane, outlet, value, axes] of [['vt-lorenz', 'z = 27', 2, 27, [0, 1]], ['vt-rossler', 'x = 0', 0, 0, [1, 2]]]) {
    const png = path.join(scratch, `${name}-section.png`);
    vt(opts.vt, ['plot', '-o', png, '--bare', '--size', `${SIDE}x${SIDE}`, '--section', plane, '--axes', axes.join(','),
      '--points', '20000', name]);
    const { mine, theirs } = await main.evaluate(
      async (name, outlet, value, axes, png, side) => {
        const page = window.vtPage;
        const id = page.vt.create(name, '');
        const r = page.vt.section(id, { outlet, value, points: 20000, ax: axes[0], ay: axes[1], width: side, height: side });
        page.vt.destroy(id);
        const bytes = Uint8Array.from(atob(png), (ch) => ch.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const g = new OffscreenCanvas(side, side).getContext('2d');
        g.drawImage(bitmap, 0, 0);
        return { mine: Array.from(r.pixels), theirs: Array.from(g.getImageData(0, 0, side, side).data) };
      },
      name, outlet, value, axes, fs.readFileSync(png).toString('base64'), SIDE,
    );
    let differ = 0;
    for (let k = 0; k < mine.length; k += 4)
      if (mine[k] !== theirs[k] || mine[k + 1] !== theirs[k + 1] || mine[k + 2] !== theirs[k + 2]) ++differ;
    report.check(`section ${name} ${plane}`, differ === 0, `${differ} of ${SIDE * SIDE} pixels differ`);
  }
});

await report.group('sound', async () => {
  for (const s of SOUNDS) {
    const wav = path.join(scratch, `${s.cls}.wav`);
    vt(opts.vt, ['render', '-o', wav, '--samples', String(FRAMES), '--freq', String(s.freq), '--interp', s.interp,
      ...(s.dc ? ['--dc-block', String(s.dc), '--gain', String(s.gain)] : []),
      ...s.messages.flatMap((m) => ['-m', m]), ...s.at.flatMap(([k, m]) => ['--at', `${k} ${m}`]), s.cls]);
    const native = readWav(wav);
    const rendered = await main.evaluate(
      async (s, frames, interp) => {
        const m = window.vtPage.classes.find((c) => c.name === s.cls).outlets.length;
        const context = new OfflineAudioContext(m, frames, 48000);
        await context.audioWorklet.addModule('worklet.js');
        const node = new AudioWorkletNode(context, 'vt-voice', {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [m],
          processorOptions: {
            bytes: window.vtPage.bytes,
            cls: s.cls,
            messages: s.messages,
            outlets: Array.from({ length: m }, (_, k) => k),
            freq: s.freq,
            interp,
            dc: s.dc || 0,
            gain: s.gain || 1,
            at: [...s.at, ...s.refused].map(([sample, text]) => ({ sample, text })),
          },
        });
        const errors = [];
        node.port.onmessage = (e) => errors.push(e.data.error);
        node.connect(context.destination);
        const buffer = await context.startRendering();
        const out = [];
        for (let c = 0; c < m; ++c) {
          const bytes = new Uint8Array(buffer.getChannelData(c).buffer);
          let t = '';
          for (let k = 0; k < bytes.length; k += 0x8000) t += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
          out.push(btoa(t));
        }
        return { out, errors };
      },
      s,
      FRAMES,
      ['none', 'linear', 'cubic'].indexOf(s.interp),
    );
    const channels = rendered.out.map((t) => new Float32Array(new Uint8Array(Buffer.from(t, 'base64')).buffer));
    let first = -1;
    for (let c = 0; c < native.length && first < 0; ++c)
      for (let k = 0; k < FRAMES && first < 0; ++k) if (!Object.is(native[c][k], channels[c][k])) first = c * FRAMES + k;
    const said = s.refused.map(([, , line]) => line);
    report.check(
      `sound ${s.cls}${s.dc ? ', DC blocker and gain' : ''}`,
      native.length === channels.length && first < 0 && rendered.errors.join('\n') === said.join('\n'),
      (first < 0 ? `${native.length} x ${FRAMES} samples equal` : `channel ${Math.floor(first / FRAMES)} parts at sample ${first % FRAMES}`) +
        `; said ${rendered.errors.join('; ')}`,
    );
  }
});

// ---- the page ---------------------------------------------------------------------
// The words of a command line as the page shows it (single quotes only).
function words(line) {
  return [...line.matchAll(/'((?:[^']|'\\'')*)'|(\S+)/g)].map((m) => (m[1] !== undefined ? m[1].replace(/'\\''/g, "'") : m[2]));
}

const canvasPixels = (page) =>
  page.evaluate(() => {
    const c = document.getElementById('picture');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });

// The page's picture against what its vt plot command line draws natively.
async function samePictureAsCommand(page, label) {
  const line = await page.$eval('#plot-command', (e) => e.textContent);
  const args = words(line).slice(1);
  const png = path.join(scratch, 'command.png');
  args[args.indexOf('-o') + 1] = png;
  vt(opts.vt, args);
  const theirs = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    return Array.from(canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data);
  }, fs.readFileSync(png).toString('base64'));
  const mine = await canvasPixels(page);
  let differ = mine.length === theirs.length ? 0 : -1;
  for (let k = 0; differ >= 0 && k < mine.length; k += 4)
    if (mine[k] !== theirs[k] || mine[k + 1] !== theirs[k + 1] || mine[k + 2] !== theirs[k + 2]) ++differ;
  report.check(`${label}: the picture is its vt plot command's`, differ === 0, `${differ} pixels differ; ${line}`);
}

// Moves a slider with the keyboard and waits for the redraw.
async function nudge(page, slider, presses) {
  const drawn = await page.$eval('#picture', (c) => c.dataset.drawn);
  await page.focus(slider);
  for (let k = 0; k < presses; ++k) await page.keyboard.press('ArrowRight');
  await page.waitForFunction((d) => document.getElementById('picture').dataset.drawn !== d, {}, drawn);
}

await report.group('page', async () => {
  report.check('no console errors on load', mainErrors.length === 0, mainErrors.join(' | '));
  // Sliders moved with the keyboard redraw the picture, and the command line
  // the page shows draws the same picture natively: a value message (r), a
  // parameter that only set carries (vt-lyapunov's a1), a preset of value
  // messages (vt-henon's classic).
  const before = await canvasPixels(main);
  await nudge(main, '#slider-r', 5);
  const after = await canvasPixels(main);
  report.check('a slider changes the picture', before.some((v, k) => v !== after[k]));
  const command = await main.$eval('#plot-command', (e) => e.textContent);
  report.check("a slider's message is in the command line", command.includes("-m 'r 28.5'"), command);
  await samePictureAsCommand(main, 'vt-lorenz, r moved');
  for (const [query, slider] of [
    ['?class=vt-lyapunov&preset=arch', '#slider-a1'],
    ['?class=vt-henon', '#slider-b'],
    ['?class=vt-logistic1&view=sweep', '#slider-gamma'],
  ]) {
    const { page, errors } = await open(query);
    await nudge(page, slider, 3);
    await samePictureAsCommand(page, `${query.slice(7)}, ${slider.slice(8)} moved`);
    report.check(`${query}: no console errors`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
  // The vt render command line plays what the page plays: the page's own
  // worklet settings for a second, offline, against the command's file.
  {
    const line = await main.$eval('#render-command', (e) => e.textContent);
    const args = words(line).slice(1);
    const wav = path.join(scratch, 'command.wav');
    args[args.indexOf('-o') + 1] = wav;
    args.splice(args.indexOf('--seconds'), 2, '--samples', '48000');
    vt(opts.vt, args);
    const native = readWav(wav);
    const played = await main.evaluate(async () => {
      const context = new OfflineAudioContext(2, 48000, 48000);
      await context.audioWorklet.addModule('worklet.js');
      const node = new AudioWorkletNode(context, 'vt-voice', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2], processorOptions: window.vtPage.workletOptions(),
      });
      node.connect(context.destination);
      const b = await context.startRendering();
      return [0, 1].map((c) => Array.from(b.getChannelData(c)));
    });
    let differ = 0;
    for (let c = 0; c < 2; ++c) for (let k = 0; k < 48000; ++k) differ += !Object.is(Math.fround(played[c][k]), native[c][k]);
    report.check("the worklet plays its vt render command's samples", differ === 0 && native.length === 2, `${differ} samples differ; ${line}`);
  }
  // A sweep, as the class data's gallery line opens it.
  {
    const { page, errors } = await open('?class=vt-logistic');
    report.check('vt-logistic opens in the sweep view', (await page.$eval('#view', (v) => v.value)) === 'sweep');
    await samePictureAsCommand(page, 'vt-logistic, its gallery sweep');
    report.check('vt-logistic: no console errors', errors.length === 0, errors.join(' | '));
    await page.close();
  }
  // Keys: j steps to the next class.
  await main.evaluate(() => document.activeElement.blur());
  const [current, order] = await main.evaluate(() => {
    const menu = document.getElementById('class');
    return [menu.value, [...menu.options].map((o) => o.value)];
  });
  await main.keyboard.press('j');
  const next = await main.evaluate(() => document.getElementById('class').value);
  report.check('j picks the next class', current === 'vt-lorenz' && next === order[order.indexOf(current) + 1], `${current} to ${next}`);
  const drawn = await main.$eval('#picture', (c) => c.dataset.drawn);
  await main.keyboard.press('s');
  await main.waitForFunction((d) => document.getElementById('picture').dataset.drawn !== d, {}, drawn);
  const view = await main.$eval('#view', (v) => v.value);
  const seriesCommand = await main.$eval('#plot-command', (e) => e.textContent);
  report.check('s turns to the series view', view === 'series' && seriesCommand.includes('--series'), `${view}; ${seriesCommand}`);
  // Play and stop with the mouse: an audio context starts and stops without an error.
  await main.click('#play');
  await main.waitForFunction(() => document.getElementById('play').classList.contains('on'), { timeout: 10000 });
  await new Promise((r) => setTimeout(r, 300));
  await main.click('#play');
  await main.waitForFunction(() => !document.getElementById('play').classList.contains('on'), { timeout: 10000 });
  report.check('play and stop', mainErrors.length === 0 && (await main.$eval('#notice', (n) => n.hidden)), mainErrors.join(' | '));
  // A browser without WebAssembly, or without audio worklets, is told so.
  for (const [name, hide, says] of [
    ['WebAssembly', () => delete window.WebAssembly, 'no WebAssembly'],
    ['AudioWorkletNode', () => delete window.AudioWorkletNode, 'no AudioWorklet'],
  ]) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(hide);
    await page.goto(url);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 20000 });
    const text = await page.$eval('#notice', (n) => n.textContent);
    report.check(`without ${name} the page says so`, text.includes(says), text);
    await page.close();
  }
});

// ---- screenshots at 1280 x 800 -------------------------------------------------------
await report.group('screenshots', async () => {
  for (const [query, file] of [
    ['?class=vt-lorenz', 'vt-lorenz.png'],
    ['?class=vt-clifford&preset=wings', 'vt-clifford.png'],
    ['?class=vt-lyapunov&preset=arch', 'vt-lyapunov.png'],
    ['?class=vt-rossler&view=series', 'vt-rossler-series.png'],
    ['?class=vt-stein', 'vt-stein-sweep.png'],
    ['?class=vt-lorenz&view=section', 'vt-lorenz-section.png'],
  ]) {
    const { page, errors } = await open(query);
    await page.screenshot({ path: path.join(opts.out, file) });
    report.check(`screenshot ${file}`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
});

await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
process.exit(report.summary() ? 0 : 1);
