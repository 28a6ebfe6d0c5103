// The page's module (rrc.wasm) under node's WASI (V8, as in Chromium): the
// largest design's design and figures (rrc_design: the three files and the
// figures), the median of 21 runs after one to warm up, in milliseconds.
// Usage: node bench/page_bench.mjs SITE   (SITE: the built site, e.g. build/web/site)
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { WASI } from 'node:wasi';

const site = resolve(process.argv[2] ?? 'build/web/site');
const { RrcModule } = await import(pathToFileURL(join(site, 'rrc_module.js')));
const compiled = await WebAssembly.compile(readFileSync(join(site, 'rrc.wasm')));
const wasi = new WASI({ version: 'preview1', args: [], env: {} });
const instance = await WebAssembly.instantiate(compiled, wasi.getImportObject());
wasi.initialize(instance);
const module = new RrcModule(instance);
for (const [fs, m, l, alpha] of [[2400, 16, 32, 0.25], [2400, 4, 8, 0.25]]) {
  const times = [];
  for (let run = 0; run < 22; ++run) {
    const start = performance.now();
    const result = module.design({ fs, m, l, alpha });
    if (!result.design) throw new Error('refused');
    if (run > 0) times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(`page module, design and figures of (${fs}, ${m}, ${l}, ${alpha}): ${times[10].toFixed(2)} ms`);
}
