// Runs a standalone WebAssembly program under node's WASI: node wasi.mjs FILE ARG...
// It may import nothing beyond WASI.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import { WASI } from 'wasi';
const [file, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [basename(file, '.wasm'), ...args], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(file));
const imports = WebAssembly.Module.imports(module).filter((i) => i.module !== 'wasi_snapshot_preview1');
if (imports.length) { console.error('imports beyond WASI:', imports.map((i) => i.name).join(' ')); process.exit(1); }
process.exitCode = wasi.start(await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport }));
