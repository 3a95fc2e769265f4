// The page against native vt, as ratios taken in one run:
//   a bang: vt_run in the page against `vt orbit` (each per bang, from two
//     lengths of run, so that start-ups cancel);
//   a density picture of 10^6 points: the page's redraw (instance, messages,
//     histogram, tone map, canvas) against `vt plot --bare` of the same
//     picture, less a run of one point (its start-up and PNG).
//   node web/tests/bench.mjs --site build/web --vt build/bin/vt --json build/bench-web.json
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, findChromium, launch } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: 'build/web', vt: 'build/bin/vt', json: 'build/bench-web.json' };
for (let k = 2; k + 1 < process.argv.length; k += 2) opts[process.argv[k].replace(/^--/, '')] = process.argv[k + 1];

const puppeteer = (await import(path.join(here, '../node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
const chromium = findChromium();
if (!chromium) throw new Error('no chromium on PATH (or set VT_CHROMIUM)');

const REPEATS = 5;
const CASES = [
  { cls: 'vt-henon', preset: 'classic', messages: ['a 1.4', 'b 0.3'] },
  { cls: 'vt-lorenz', preset: 'classic', messages: ['set 1 1 20 10 28 2.67 0.01'] },
];
const SHORT = 1e6;
const LONG = 2e7;
const POINTS = 1e6;
const SIDE = 560;

// The least of REPEATS timings of f, in seconds.
function least(f) {
  let best = Infinity;
  for (let k = 0; k < REPEATS; ++k) best = Math.min(best, f());
  return best;
}

function timed(args) {
  const t0 = process.hrtime.bigint();
  execFileSync(opts.vt, args, { stdio: ['ignore', 'ignore', 'ignore'] });
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-bench-web-'));
const server = await serve(opts.site);
const browser = await launch(puppeteer, chromium);
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 800 });
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction(() => document.body.dataset.ready === 'yes');

const results = [];
for (const c of CASES) {
  // Native bang: vt orbit printing one row in ten million, two lengths.
  const orbit = (n) => timed(['orbit', '-n', String(n), '--every', String(n), '--preset', c.preset, c.cls]);
  const nativeBang = (least(() => orbit(LONG)) - least(() => orbit(SHORT))) / (LONG - SHORT);
  const pageBang = await page.evaluate(
    (c, short, long, repeats) => {
      const vt = window.vtPage.vt;
      const id = vt.create(c.cls, '');
      for (const m of c.messages) vt.send(id, m);
      const least = (n) => {
        let best = Infinity;
        for (let k = 0; k < repeats; ++k) {
          const t0 = performance.now();
          vt.bangs(id, n);
          best = Math.min(best, performance.now() - t0);
        }
        return best / 1000;
      };
      least(short); // warm up the compiler's top tier
      const r = (least(long) - least(short)) / (long - short);
      vt.destroy(id);
      return r;
    },
    c,
    SHORT,
    LONG,
    REPEATS,
  );
  // Native picture, less its start-up; the page's redraw as the page makes it.
  const png = path.join(scratch, 'p.png');
  const plot = (n) => timed(['plot', '-o', png, '--bare', '--threads', '1', '--size', `${SIDE}x${SIDE}`, '--points', String(n), '--preset', c.preset, c.cls]);
  const nativePicture = least(() => plot(POINTS)) - least(() => plot(1));
  const pagePicture = await page.evaluate(
    (c, points, side, repeats) => {
      const vt = window.vtPage.vt;
      const cls = window.vtPage.classes.find((x) => x.name === c.cls);
      const [ax, ay] = cls.picture.given ? [cls.picture.x, cls.picture.y] : [0, 1];
      const g = document.getElementById('picture').getContext('2d');
      let best = Infinity;
      for (let k = 0; k < repeats + 1; ++k) {
        const t0 = performance.now();
        const id = vt.create(c.cls, '');
        for (const m of c.messages) vt.send(id, m);
        const r = vt.density(id, { points, ax, ay, width: side, height: side });
        vt.destroy(id);
        g.putImageData(new ImageData(r.pixels, side, side), 0, 0);
        if (k) best = Math.min(best, performance.now() - t0);
      }
      return best / 1000;
    },
    c,
    POINTS,
    SIDE,
    REPEATS,
  );
  results.push({
    class: c.cls,
    bang_ns: { page: pageBang * 1e9, native: nativeBang * 1e9, ratio: pageBang / nativeBang },
    picture_ms: { page: pagePicture * 1e3, native: nativePicture * 1e3, ratio: pagePicture / nativePicture },
  });
}

await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });

const load = os.loadavg();
const report = {
  date: new Date().toISOString(),
  cores: os.cpus().length,
  affinity: (() => {
    try {
      return execFileSync('taskset', ['-cp', String(process.pid)]).toString().trim().split(': ')[1];
    } catch {
      return 'unknown';
    }
  })(),
  load_average: load,
  chromium: (await (async () => execFileSync(chromium, ['--version']).toString().trim())()).replace(/\s+/g, ' '),
  results,
};
fs.writeFileSync(opts.json, JSON.stringify(report, null, 2) + '\n');
console.log(`load average ${load.map((x) => x.toFixed(2)).join(' ')}, ${report.cores} cores, pinned to ${report.affinity}`);
console.log('class         bang: page  native  ratio (goal <= 1.5)   10^6-point picture: page  native  ratio (goal <= 2)');
for (const r of results)
  console.log(
    `${r.class.padEnd(12)} ${r.bang_ns.page.toFixed(2).padStart(8)} ns ${r.bang_ns.native.toFixed(2).padStart(6)} ns ${r.bang_ns.ratio.toFixed(2).padStart(6)}` +
      `              ${r.picture_ms.page.toFixed(1).padStart(8)} ms ${r.picture_ms.native.toFixed(1).padStart(6)} ms ${r.picture_ms.ratio.toFixed(2).padStart(6)}`,
  );
