// The page in Debian's chromium, headless, driven by playwright-core: the
// files and figures of five designs against the native build, a refused
// value, the plots, a phone-sized window, and a screenshot.
//
// RRC_SITE: the built site; RRCDESIGN: the native dialogue program; RRC:
// the native rrc (its figures are compared when it exists); RRC_OUT: where
// the screenshot goes; CHROMIUM: the browser (default /usr/bin/chromium).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import { LARGEST, PAGE_DESIGNS, TYPICAL, label } from './designs.mjs';
import { dialogueFiles, figuresJson, firstDifference } from './native.mjs';

const site = process.env.RRC_SITE;
const rrcdesign = process.env.RRCDESIGN;
const rrc = process.env.RRC && existsSync(process.env.RRC) ? process.env.RRC : null;
const out = process.env.RRC_OUT ?? '.';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
};

// The site from a static server on the loopback interface.
function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let server;
let browser;
let base;

before(async () => {
  server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    // Root needs --no-sandbox; the rest keep chromium off the network.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

function designUrl([fs, m, l, alpha]) {
  return `${base}?${new URLSearchParams({ fs, m, l, alpha })}`;
}

// A page showing the design given in its URL.
async function openDesign(values, viewport = { width: 1000, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(designUrl(values));
  await page.evaluate(() => window.rrc.ready);
  await page.waitForFunction(() => window.rrc.files() !== null);
  page.problems = problems;
  return page;
}

test('five designs: the files equal the native bytes, the figures rrc figures --json', async (t) => {
  for (const values of PAGE_DESIGNS) {
    const page = await openDesign(values);
    const files = await page.evaluate(() => window.rrc.files());
    const expected = dialogueFiles(rrcdesign, values);
    for (const file of ['list', 'subfilters', 'response']) {
      const native = expected[file].toString('latin1');
      const difference = firstDifference(files[file], native);
      assert.equal(difference, null, `${label(values)}, ${file} file: differs at ${difference}`);
      t.diagnostic(`${label(values)} ${file}: ${native.length} bytes, equal`);
    }
    if (rrc) {
      assert.deepEqual(await page.evaluate(() => window.rrc.figures()), figuresJson(rrc, values), label(values));
      t.diagnostic(`${label(values)} figures: equal`);
    }
    if (values === LARGEST) {
      const timing = await page.evaluate(() => window.rrc.timing);
      t.diagnostic(`largest design: designed in ${timing.design.toFixed(1)} ms, drawn in ${timing.draw.toFixed(1)} ms`);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  }
  if (!rrc) t.diagnostic('figures not compared: no native rrc');
});

test('the download links give the files\' bytes', async () => {
  const page = await openDesign(TYPICAL);
  const downloads = await page.$$eval('a[download]', (links) => Promise.all(links.map(async (link) => ({
    name: link.download,
    text: Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()), (b) => String.fromCharCode(b)).join(''),
  }))));
  const expected = dialogueFiles(rrcdesign, TYPICAL);
  assert.deepEqual(downloads.map((d) => d.name), ['rrc_list.txt', 'rrc_subfilters.txt', 'rrc_response.txt']);
  assert.equal(downloads[0].text, expected.list.toString('latin1'));
  assert.equal(downloads[1].text, expected.subfilters.toString('latin1'));
  assert.equal(downloads[2].text, expected.response.toString('latin1'));
  await page.close();
});

test('a value typed from the keyboard: refused, then corrected', async () => {
  const page = await openDesign(TYPICAL);
  const cases = [
    { field: 'alpha', text: '1.5' },
    { field: 'fs', text: '2,400' },
    { field: 'l', text: '2049' },  // M*L = 8196
    { field: 'm', text: '' },
  ];
  for (const { field, text } of cases) {
    const good = await page.inputValue(`#${field}`);
    await page.focus(`#${field}`);
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.rrc.files() === null);
    const error = page.locator(`#${field}-error`);
    assert.ok((await error.textContent()).length > 0, `${field} = "${text}": no error text`);
    assert.ok(await error.isVisible(), `${field} = "${text}": the error is not shown`);
    assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), 'true');
    assert.equal(await page.locator('a[download]').count(), 0, `${field} = "${text}": a download is offered`);
    assert.equal(await page.evaluate(() => window.rrc.figures()), null);

    await page.fill(`#${field}`, good);
    await page.click('#design');
    await page.waitForFunction(() => window.rrc.files() !== null);
    assert.equal(await error.textContent(), '');
    assert.equal(await page.locator('a[download]').count(), 3);
  }
  await page.close();
});

test('the URL keeps the values: a link reproduces the design', async () => {
  const page = await openDesign(TYPICAL);
  await page.fill('#alpha', '0.35');
  await page.click('#design');
  await page.waitForFunction(() => new URL(window.location.href).searchParams.get('alpha') === '0.35');
  const files = await page.evaluate(() => window.rrc.files());
  const again = await openDesign(['2400', '4', '8', '0.35']);
  assert.deepEqual(await again.evaluate(() => window.rrc.files()), files);
  assert.equal(files.list, dialogueFiles(rrcdesign, ['2400', '4', '8', '0.35']).list.toString('latin1'));
  await again.close();
  await page.close();
});

test('the plots are drawn, with the band edges, and zoom from the keyboard', async () => {
  const page = await openDesign(TYPICAL);
  // A path of one segment per point: 65 taps, 326 response points.
  const segments = (selector) => page.$eval(selector, (path) => (path.getAttribute('d').match(/[ML]/g) ?? []).length);
  assert.equal(await segments('#impulse path.trace'), 65);
  assert.equal(await segments('#magnitude path.trace'), 326);
  assert.equal(await page.locator('#magnitude line.edge').count(), 3);
  const wholeBand = await page.$eval('#magnitude path.trace', (path) => path.getAttribute('d'));
  await page.focus('#zoom-band');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#zoom-band', 'aria-pressed'), 'true');
  const zoomed = await page.$eval('#magnitude path.trace', (path) => path.getAttribute('d'));
  assert.notEqual(zoomed, wholeBand);
  // Up to 1.15 (1 + ALPHA) FS/2 = 1725 Hz: about 117 of the 326 points, one more each side.
  const zoomedSegments = await segments('#magnitude path.trace');
  assert.ok(zoomedSegments > 100 && zoomedSegments < 140, `${zoomedSegments} points in the zoom`);
  await page.screenshot({ path: join(out, 'page-typical.png'), fullPage: true });
  await page.close();
});

test('a phone-sized window: nothing wider than the screen', async () => {
  const page = await openDesign(TYPICAL, { width: 360, height: 740 });
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in a ${widths[1]} px window`);
  await page.screenshot({ path: join(out, 'page-phone.png'), fullPage: true });
  await page.close();
});
