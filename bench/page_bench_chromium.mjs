// The page in headless Chromium (Debian's, driven by playwright-core as the
// web tests drive it), timed in its own design worker: for the largest and
// the typical design, and the largest with a Kaiser window and the full
// shape, the median over RUNS designs of
//   - the taps and the figures (the module's rrc_design: no response grid),
//   - the response grid and the three files (rrc_complete, for the plot and
//     the downloads),
//   - the eye (JavaScript, in the worker),
//   - the drawing of the plots and the table (the main thread),
//   - the answer: from the edit to the worker's answer, the nine exports
//     and the copies between the threads included.
// Each run edits ALPHA on the page between two spellings of one value
// (0.25, 0.250), so the worker designs the same design again.
//
// Usage: node bench/page_bench_chromium.mjs [WEB_DIR] [RUNS]
//   WEB_DIR: where ctest's WebBuild and WebTestPackages put the site and
//   playwright-core (default build/web); RUNS: default 41.
//   CHROMIUM: the browser (default /usr/bin/chromium).
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { cpus, loadavg } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const web = resolve(process.argv[2] ?? 'build/web');
const runs = Number(process.argv[3] ?? 41);
const site = join(web, 'site');
const require = createRequire(join(web, 'test', 'package.json'));
const { chromium } = require('playwright-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  const file = join(site, path === '/' ? 'index.html' : path);
  if (!file.startsWith(site) || !existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
  response.end(readFileSync(file));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const PARTS = ['design', 'response', 'eye', 'draw', 'answer'];

async function time(parameters) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  await page.goto(`${base}?${new URLSearchParams(parameters)}`);
  await page.evaluate(() => window.rrc.ready);
  await page.evaluate(() => window.rrc.settled());
  const samples = Object.fromEntries(PARTS.map((part) => [part, []]));
  // one run more than counted: the first warms the module's code up
  for (let run = 0; run <= runs; run++) {
    await page.fill('#alpha', run % 2 === 0 ? '0.250' : '0.25');
    await page.evaluate(() => window.rrc.settled());
    const timing = await page.evaluate(() => window.rrc.timing);
    if (run > 0) for (const part of PARTS) if (timing[part] !== undefined) samples[part].push(timing[part]);
  }
  await page.close();
  return Object.fromEntries(PARTS.map((part) => [part, samples[part].length ? median(samples[part]) : undefined]));
}

const DESIGNS = [
  { fs: '2400', m: '16', l: '32', alpha: '0.25' },
  { fs: '2400', m: '4', l: '8', alpha: '0.25' },
  { fs: '2400', m: '16', l: '32', alpha: '0.25', window: 'kaiser', beta: '8', shape: 'full' },
];
console.log(`Chromium ${browser.version()}, the page's worker, median of ${runs} designs, in ms ` +
            `(${cpus().length} processors, load ${loadavg()[0].toFixed(1)}):`);
console.log('| design | taps and figures | response grid and files | eye | drawing | answer |');
console.log('|---|---|---|---|---|---|');
for (const parameters of DESIGNS) {
  const t = await time(parameters);
  const { fs, m, l, alpha, ...choices } = parameters;
  const name = [`(${fs}, ${m}, ${l}, ${alpha})`, ...Object.entries(choices).map(([k, v]) => `${k} ${v}`)].join(' ');
  // (a part the page does not time apart is left blank)
  console.log(`| ${name} | ${PARTS.map((part) => t[part]?.toFixed(1) ?? '').join(' | ')} |`);
}
await browser.close();
server.close();
