// The page's module (rrc.wasm) under node's WASI (V8, as in Chromium), for
// the largest and the typical design: the taps and the figures (designTaps,
// what rrc figures computes: no response grid), then the response grid and
// the three files (complete), each the median of 21 runs after one to warm
// up, in milliseconds. bench/page_bench_chromium.mjs times the same in the
// page's worker in Chromium.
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

const RUNS = 21;
const median = (times) => times.slice().sort((a, b) => a - b)[(times.length - 1) / 2];

for (const [fs, m, l, alpha] of [[2400, 16, 32, 0.25], [2400, 4, 8, 0.25]]) {
  const design = [];
  const response = [];
  for (let run = 0; run <= RUNS; ++run) {
    const start = performance.now();
    const result = module.designTaps({ fs, m, l, alpha });
    if (!result.design) throw new Error('refused');
    const designed = performance.now();
    module.complete();
    if (run > 0) {
      design.push(designed - start);
      response.push(performance.now() - designed);
    }
  }
  console.log(`page module (node), (${fs}, ${m}, ${l}, ${alpha}): design and figures ${median(design).toFixed(2)} ms, ` +
              `response grid and files ${median(response).toFixed(2)} ms`);
}
