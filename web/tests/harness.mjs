// What the page's tests and benchmarks stand on: the site served on a
// loopback port, headless Chromium through puppeteer-core, and the native vt.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the directory on 127.0.0.1 at a free port; resolves to the server.
export function serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let file = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(root, file);
    if (!full.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(full, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-type': TYPES[path.extname(full)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Chromium: VT_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.VT_CHROMIUM) return process.env.VT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
      const full = path.join(dir, name);
      try {
        fs.accessSync(full, fs.constants.X_OK);
        return full;
      } catch {}
    }
  }
  return null;
}

// Headless Chromium with a new empty profile and no network of its own.
export async function launch(puppeteer, executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// ---- the native vt --------------------------------------------------------------

// Its standard output; what it writes to standard error goes into the
// exception when it fails, and nowhere otherwise.
export function vt(binary, args) {
  return execFileSync(binary, args, { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe'] });
}

// `vt orbit` as rows of numbers; an empty cell (nothing sent) is undefined.
export function orbit(binary, args) {
  const lines = vt(binary, ['orbit', ...args]).toString().trim().split('\n').slice(1);
  return lines.map((line) => line.split(',').map((c) => (c === '' ? undefined : Number(c))));
}

// A float WAV of `vt render` as one Float32Array per channel.
export function readWav(file) {
  const b = fs.readFileSync(file);
  let channels = 0;
  let at = 12;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      if (b.readUInt16LE(at + 8) !== 3 && b.readUInt16LE(at + 8) !== 0xfffe) throw new Error(`${file}: not float samples`);
      channels = b.readUInt16LE(at + 10);
    } else if (id === 'data') {
      const frames = size / 4 / channels;
      const all = new Float32Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
      return Array.from({ length: channels }, (_, c) => Float32Array.from({ length: frames }, (_, k) => all[k * channels + c]));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// ---- reporting ---------------------------------------------------------------

// Checks grouped by test; each failure is one line, the summary the last.
export class Report {
  constructor() {
    this.passed = 0;
    this.failed = 0;
    this.skipped = 0;
  }

  check(name, ok, detail = '') {
    if (ok) ++this.passed;
    else ++this.failed;
    if (!ok || process.env.VT_WEB_VERBOSE) console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
    return ok;
  }

  async group(name, f) {
    const t0 = Date.now();
    try {
      await f();
    } catch (err) {
      this.check(name, false, String(err.stack || err));
    }
    if (process.env.VT_WEB_VERBOSE) console.log(`-- ${name} in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  }

  summary() {
    console.log(`web: ${this.passed} passed, ${this.failed} failed`);
    return this.failed === 0;
  }
}
