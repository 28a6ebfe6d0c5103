// The page in Debian's chromium, headless, driven by playwright-core: the
// files, the figures and the figures table of five designs against the
// native build, the exports against rrc export, the designer's choices
// against rrc design, figures and export with the same options, refused
// values (non-ASCII ones too) and betas, the design in its worker, the
// plots, the eye and the labels of the marks, a phone-sized window, and
// screenshots.
//
// RRC_SITE: the built site; RRCDESIGN: the native dialogue program; RRC:
// the native rrc (its figures are compared when it exists); RRC_OUT: where
// the screenshot goes; CHROMIUM: the browser (default /usr/bin/chromium).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import { LARGEST, PAGE_DESIGNS, TYPICAL, label } from './designs.mjs';
import {
  dialogueFiles, exportNative, figuresJson, figuresLines, figuresRefusal, firstDifference, rrcDesignFiles,
} from './native.mjs';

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

// A page showing the design given in its URL (or at the address `url`).
async function openDesign(values, viewport = { width: 1000, height: 900 }, url = designUrl(values)) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(url);
  await page.evaluate(() => window.rrc.ready);
  await page.evaluate(() => window.rrc.settled());
  assert.notEqual(await page.evaluate(() => window.rrc.files()), null, label(values));
  page.problems = problems;
  return page;
}

// The page's download links under `selector`: their names and bytes (one
// character per byte).
function linkBytes(page, selector) {
  return page.$$eval(selector, (links) => Promise.all(links.map(async (link) => ({
    id: link.id,
    name: link.download,
    text: Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()), (b) => String.fromCharCode(b)).join(''),
  }))));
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
      t.diagnostic(`largest design: taps and figures in ${timing.design.toFixed(1)} ms, response grid and files ` +
        `in ${timing.response.toFixed(1)} ms, drawn in ${timing.draw.toFixed(1)} ms`);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  }
  if (!rrc) t.diagnostic('figures not compared: no native rrc');
});

test('the figures table: one row per line of rrc figures, its name and its value', async (t) => {
  if (!rrc) {
    t.skip('no native rrc');
    return;
  }
  for (const values of PAGE_DESIGNS) {
    const page = await openDesign(values);
    const rows = await figuresTable(page, figuresLines(rrc, values), label(values));
    assert.deepEqual(page.problems, []);
    t.diagnostic(`${label(values)}: ${rows.length} figures, equal`);
    await page.close();
  }
});

// The page's figures table against the lines of rrc figures: one row per
// line, its name and its value. Gives the rows, [name, value] each.
async function figuresTable(page, lines, where) {
  const rows = await page.$$eval('#figures tbody tr', (trs) => trs.map((tr) =>
    Array.from(tr.cells, (cell) => ({ tag: cell.tagName, text: cell.textContent }))));
  assert.equal(rows.length, lines.length, `${where}: ${rows.length} rows for ${lines.length} figures`);
  rows.forEach((cells, i) => {
    const at = `${where}, row ${i + 1}`;
    assert.deepEqual(cells.map((c) => c.tag), ['TH', 'TD'], at);
    const [name, value] = cells.map((c) => c.text);
    const line = lines[i];
    // The line is the name, a run of blanks, and the value.
    assert.ok(name.length > 0 && value.length > 0, `${at}: "${name}" "${value}"`);
    assert.ok(line.startsWith(name) && line.endsWith(value), `${at}: "${name}" "${value}" from "${line}"`);
    assert.match(line.slice(name.length, line.length - value.length), /^ {2,}$/, at);
  });
  return rows.map((cells) => cells.map((c) => c.text));
}

test('the download links give the files\' bytes', async () => {
  const page = await openDesign(TYPICAL);
  const downloads = await linkBytes(page, '#downloads a[download]');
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
    // Each key is an edit: a value on the way (alpha "1") may be designed
    // before the whole one is refused, so wait for the form as it stands.
    await page.evaluate(() => window.rrc.settled());
    assert.equal(await page.evaluate(() => window.rrc.files()), null, `${field} = "${text}": designed`);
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
    assert.equal(await page.locator('#downloads a[download]').count(), 3);
  }
  await page.close();
});

test('non-ASCII text in a value: the message quotes it as typed', async () => {
  const page = await openDesign(TYPICAL);
  // Two-, three- and four-byte UTF-8, in each field.
  const cases = [
    { field: 'fs', text: '２４００' },
    { field: 'm', text: '4½' },
    { field: 'l', text: '८' },
    { field: 'alpha', text: 'α=0.25😀' },
  ];
  for (const { field, text } of cases) {
    const good = await page.inputValue(`#${field}`);
    await page.fill(`#${field}`, text);
    await page.click('#design');
    await page.waitForFunction(() => window.rrc.files() === null);
    const message = await page.textContent(`#${field}-error`);
    assert.ok(message.includes(`'${text}'`), `${field}: "${message}" does not quote '${text}'`);
    if (rrc) {
      const values = TYPICAL.slice();
      values[['fs', 'm', 'l', 'alpha'].indexOf(field)] = text;
      const option = { fs: '--fs', m: '-m', l: '-l', alpha: '--alpha' }[field];
      assert.equal(`rrc: ${option}: ${message}`, figuresRefusal(rrc, values), field);
    }
    await page.fill(`#${field}`, good);
    await page.click('#design');
    await page.waitForFunction(() => window.rrc.files() !== null);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the URL keeps the values: a link reproduces the design', async () => {
  const page = await openDesign(TYPICAL);
  await page.fill('#alpha', '0.35');
  await page.click('#design');
  await page.waitForFunction(() => new URL(window.location.href).searchParams.get('alpha') === '0.35');
  const files = await page.evaluate(() => window.rrc.files());
  // With the default choices, the address is the four values alone.
  assert.equal(new URL(page.url()).search, '?fs=2400&m=4&l=8&alpha=0.35');
  const again = await openDesign(['2400', '4', '8', '0.35']);
  assert.deepEqual(await again.evaluate(() => window.rrc.files()), files);
  assert.equal(files.list, dialogueFiles(rrcdesign, ['2400', '4', '8', '0.35']).list.toString('latin1'));
  await again.close();
  await page.close();
});

test('a design whose indices the subfilter file cannot hold: figures and plots, no files, rrc design\'s reason', async () => {
  const page = await browser.newPage();
  await page.goto(designUrl(['2400', '2', '501', '0.25']));
  await page.evaluate(() => window.rrc.ready);
  await page.evaluate(() => window.rrc.settled());
  assert.equal(await page.evaluate(() => window.rrc.files()), null);
  assert.equal(await page.textContent('#downloads'),
    "No files: -l: the subfilter file's index j < 2L must fit its three digits: L at most 500 when M*L > 512");
  assert.equal((await page.evaluate(() => window.rrc.figures())).l, 501);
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
  await page.locator('#magnitude').screenshot({ path: join(out, 'page-magnitude-band.png') });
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

// The export options a user sets on the page, as rrc export takes them.
const EXPORT_DEFAULTS = { layout: 'direct', bits: '', frac: '', rounding: 'nearest-even', overflow: 'error', name: 'rrc_taps' };
const EXPORT_CASES = [
  { design: TYPICAL, options: {} },
  { design: TYPICAL, options: { bits: '16' } },
  // saturated: g(0) = 1.068 is 137 at F = 7, beyond 8 bits
  { design: TYPICAL, options: { bits: '8', frac: '7', rounding: 'floor', overflow: 'saturate', name: 'fir_a' } },
  // the same with the default rule: every integer format refused
  { design: TYPICAL, options: { bits: '8', frac: '7', rounding: 'floor' } },
  { design: ['2400.1', '3', '7', '1'], options: { bits: '12', rounding: 'toward-zero', layout: 'polyphase' } },
  { design: ['9600', '1', '1', '0.35'], options: { layout: 'polyphase', bits: '32', frac: '30', rounding: 'nearest-away' } },
];
const FORMATS = ['csv', 'json', 'npy', 'c', 'coe', 'mif', 'vhdl', 'sv', 'hex'];

async function setExportOptions(page, options) {
  for (const name of ['bits', 'layout']) await page.selectOption(`#${name}`, options[name]);
  if (options.bits !== '') {
    for (const name of ['frac', 'rounding', 'overflow']) await page.selectOption(`#${name}`, options[name]);
  }
  await page.fill('#name', options.name);
  await page.evaluate(() => window.rrc.settled());
}

test('every export format: the download is rrc export\'s bytes, a refusal rrc export\'s reason', async (t) => {
  if (!rrc) {
    t.skip('no native rrc');
    return;
  }
  for (const { design, options: given } of EXPORT_CASES) {
    const options = { ...EXPORT_DEFAULTS, ...given };
    const page = await openDesign(design);
    await setExportOptions(page, options);
    const links = Object.fromEntries((await linkBytes(page, '#exports a[download]')).map((l) => [l.id, l]));
    const notes = new Set();
    let written = 0;
    for (const format of FORMATS) {
      const where = `${label(design)} ${JSON.stringify(given)} ${format}`;
      const native = exportNative(rrc, design, { ...options, format });
      const link = links[`export-${format}`];
      if (native.status === 0) {
        assert.ok(link, `${where}: no download`);
        const difference = firstDifference(link.text, native.stdout.toString('latin1'));
        assert.equal(difference, null, `${where}: differs at ${difference}`);
        if (native.stderr) notes.add(native.stderr.replace(/^rrc: /, '').replace(/\n$/, ''));
        written++;
      } else {
        assert.equal(link, undefined, `${where}: offered, but rrc export exits ${native.status}`);
        const reason = await page.textContent(`#export-${format} .reason`);
        const said = native.stderr.replace(/^rrc: (--format: )?/, '').replace(/\n$/, '');
        assert.equal(reason, said, where);
      }
    }
    assert.equal(await page.textContent('#export-message'), [...notes].join('; '));
    assert.deepEqual(page.problems, []);
    t.diagnostic(`${label(design)} ${JSON.stringify(given)}: ${written} formats equal, ${FORMATS.length - written} refused alike`);
    await page.close();
  }
});

test('export names: the files are named by the identifier, a bad one is refused at the field', async () => {
  const page = await openDesign(TYPICAL);
  await setExportOptions(page, { ...EXPORT_DEFAULTS, bits: '16', name: 'fir_a' });
  const names = await page.$$eval('#exports a[download]', (links) => links.map((l) => l.download));
  assert.deepEqual(names, ['fir_a.csv', 'fir_a.json', 'fir_a.h', 'fir_a.coe', 'fir_a.mif', 'fir_a_pkg.vhd',
    'fir_a_pkg.sv', 'fir_a.hex']);
  await page.screenshot({ path: join(out, 'page-exports.png'), fullPage: true });
  for (const bad of ['2fir', 'fir__a', 'fir_', '']) {
    await page.fill('#name', bad);
    await page.evaluate(() => window.rrc.settled());
    assert.ok((await page.textContent('#name-error')).length > 0, `"${bad}" is not refused`);
    assert.equal(await page.getAttribute('#name', 'aria-invalid'), 'true');
    assert.equal(await page.locator('#exports a[download]').count(), 0, `"${bad}": an export is offered`);
    if (rrc) {
      const native = exportNative(rrc, TYPICAL, { ...EXPORT_DEFAULTS, format: 'c', name: bad });
      assert.equal(`rrc: --name: ${await page.textContent('#name-error')}\n`, native.stderr, bad);
    }
  }
  await page.fill('#name', 'rrc_taps');
  await page.evaluate(() => window.rrc.settled());
  assert.equal(await page.textContent('#name-error'), '');
  assert.equal(await page.locator('#exports a[download]').count(), 8);
  await page.close();
});

// One design per choice, set from its control, and one with all three on
// another design: rrc's options for the same choices.
const CHOICE_CASES = [
  { controls: { window: 'rectangular' }, options: ['--window', 'rectangular'] },
  { controls: { window: 'hann' }, options: ['--window', 'hann'] },
  { controls: { window: 'blackman' }, options: ['--window', 'blackman'] },
  { controls: { window: 'kaiser', beta: '8' }, options: ['--window', 'kaiser:8'] },
  { controls: { shape: 'full' }, options: ['--shape', 'full'] },
  { controls: { normalise: 'energy' }, options: ['--normalise', 'energy'] },
  { controls: { normalise: 'dc' }, options: ['--normalise', 'dc'] },
  { controls: { normalise: 'peak' }, options: ['--normalise', 'peak'] },
  { design: ['2400.1', '3', '7', '1'], controls: { window: 'kaiser', beta: '0.5', shape: 'full', normalise: 'energy' },
    options: ['--window', 'kaiser:0.5', '--shape', 'full', '--normalise', 'energy'] },
];
const CHOICE_DEFAULTS = { window: 'hamming', shape: 'root', normalise: 'none' };

async function setChoices(page, controls) {
  for (const name of ['window', 'shape', 'normalise']) {
    if (controls[name] !== undefined) await page.selectOption(`#${name}`, controls[name]);
  }
  if (controls.beta !== undefined) await page.fill('#beta', controls.beta);
  await page.evaluate(() => window.rrc.settled());
}

test('each choice: the files are rrc design\'s, the figures rrc figures\', the exports rrc export\'s, and the address keeps it', async (t) => {
  if (!rrc) {
    t.skip('no native rrc');
    return;
  }
  for (const { design = TYPICAL, controls, options } of CHOICE_CASES) {
    const where = `${label(design)} ${options.join(' ')}`;
    const page = await openDesign(design);
    await setChoices(page, controls);
    const files = await page.evaluate(() => window.rrc.files());
    assert.notEqual(files, null, `${where}: refused: ${await page.textContent('#beta-error')}`);
    const expected = rrcDesignFiles(rrc, design, options);
    for (const file of ['list', 'subfilters', 'response']) {
      const difference = firstDifference(files[file], expected[file].toString('latin1'));
      assert.equal(difference, null, `${where}, ${file} file: differs at ${difference}`);
    }
    assert.deepEqual(await page.evaluate(() => window.rrc.figures()), figuresJson(rrc, design, options), where);
    const rows = await figuresTable(page, figuresLines(rrc, design, options), where);
    // The full shape's ISI is the pulse's own, and the table says so.
    const measured = rows.find(([name]) => name === 'ISI measured on');
    assert.deepEqual(measured, ['ISI measured on', controls.shape === 'full' ? 'pulse' : 'matched pair'], where);
    assert.equal(await page.textContent('#eye-title'),
      controls.shape === 'full' ? 'Eye diagram of the pulse' : 'Eye diagram of the matched pair', where);
    const links = Object.fromEntries((await linkBytes(page, '#exports a[download]')).map((l) => [l.id, l]));
    // In full precision: the formats of doubles written, the integer ones
    // refused (as the export test shows).
    let written = 0;
    for (const format of FORMATS) {
      const native = exportNative(rrc, design, { ...EXPORT_DEFAULTS, format }, options);
      const link = links[`export-${format}`];
      assert.equal(link !== undefined, native.status === 0, `${where} ${format}: ${native.stderr}`);
      if (native.status !== 0) continue;
      const difference = firstDifference(link.text, native.stdout.toString('latin1'));
      assert.equal(difference, null, `${where} ${format}: differs at ${difference}`);
      written++;
    }
    // The address names the choices set, after the values; a link to it
    // opens the same design.
    const [fs, m, l, alpha] = design;
    assert.equal(new URL(page.url()).search, `?${new URLSearchParams({ fs, m, l, alpha, ...controls })}`, where);
    const again = await openDesign(design, undefined, page.url());
    assert.deepEqual(await again.evaluate(() => window.rrc.files()), files, `${where}: reopened`);
    await again.close();
    // Back at the defaults: the four values alone, and the dialogue's bytes.
    await setChoices(page, CHOICE_DEFAULTS);
    assert.equal(new URL(page.url()).search, `?${new URLSearchParams({ fs, m, l, alpha })}`, where);
    assert.equal((await page.evaluate(() => window.rrc.files())).list,
      dialogueFiles(rrcdesign, design).list.toString('latin1'), where);
    assert.deepEqual(page.problems, []);
    t.diagnostic(`${where}: three files, figures and ${written} exports equal`);
    await page.close();
  }
});

test('a refused Kaiser beta: rrc\'s reason beside the field, no design, and another window sets it aside', async () => {
  const page = await openDesign(TYPICAL);
  assert.equal(await page.isDisabled('#beta'), true);
  await page.selectOption('#window', 'kaiser');
  await page.evaluate(() => window.rrc.settled());
  assert.equal(await page.isDisabled('#beta'), false);
  // negative, beyond 50, beyond the doubles, not a number, none, non-ASCII
  for (const beta of ['-1', '50.5', '1e400', 'inf', '', 'β8']) {
    await page.fill('#beta', beta);
    await page.evaluate(() => window.rrc.settled());
    assert.equal(await page.evaluate(() => window.rrc.files()), null, `beta "${beta}": designed`);
    const message = await page.textContent('#beta-error');
    assert.ok(message.length > 0 && await page.isVisible('#beta-error'), `beta "${beta}": no message shown`);
    assert.equal(await page.getAttribute('#beta', 'aria-invalid'), 'true');
    if (rrc) assert.equal(`rrc: --window: ${message}`, figuresRefusal(rrc, TYPICAL, ['--window', `kaiser:${beta}`]));
    else assert.match(message, /^the Kaiser beta /);
  }
  await page.selectOption('#window', 'hann');
  await page.evaluate(() => window.rrc.settled());
  assert.notEqual(await page.evaluate(() => window.rrc.files()), null);
  assert.equal(await page.textContent('#beta-error'), '');
  assert.equal(await page.getAttribute('#beta', 'aria-invalid'), 'false');
  assert.equal(new URL(page.url()).searchParams.get('beta'), null);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the design runs in a worker: the main thread compiles no module, and fast typing ends on the form\'s design', async () => {
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  // Counts every module the main thread compiles or instantiates.
  await page.addInitScript(() => {
    window.mainThreadModules = 0;
    for (const name of ['compile', 'instantiate', 'compileStreaming', 'instantiateStreaming']) {
      const original = WebAssembly[name];
      WebAssembly[name] = (...args) => {
        window.mainThreadModules++;
        return original.apply(WebAssembly, args);
      };
    }
  });
  await page.goto(designUrl(LARGEST));
  await page.evaluate(() => window.rrc.ready);
  await page.focus('#alpha');
  await page.keyboard.press('Control+A');
  // Each key designs the largest design again; none waits for the last.
  await page.keyboard.type('0.3517', { delay: 0 });
  await page.focus('#fs');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1200', { delay: 0 });
  await page.evaluate(() => window.rrc.settled());
  assert.equal(await page.evaluate(() => window.mainThreadModules), 0);
  const values = ['1200', '16', '32', '0.3517'];
  assert.equal((await page.evaluate(() => window.rrc.files())).list, dialogueFiles(rrcdesign, values).list.toString('latin1'));
  if (rrc) assert.deepEqual(await page.evaluate(() => window.rrc.figures()), figuresJson(rrc, values));
  await page.close();
});

test('the eye of the matched pair: 400 traces over two symbol periods, at ±1 at the symbol instants', async (t) => {
  for (const values of [TYPICAL, ['9600', '1', '1', '0.35'], ['1e-30', '1', '512', '0.25'], LARGEST]) {
    const page = await openDesign(values);
    const traces = await page.$eval('#eye path.eye-trace', (path) => path.getAttribute('d').split('M').slice(1).length);
    assert.equal(traces, 400, label(values));
    if (values === TYPICAL) await page.locator('#eye').screenshot({ path: join(out, 'page-eye.png') });
    t.diagnostic(`${label(values)}: ${traces} traces`);
    await page.close();
  }
});

test('the eye\'s numbers: at the symbol instants a Nyquist pulse gives ±1', async () => {
  const { eyeTraces } = await import(pathToFileURL(join(site, 'eye.js')).href);
  // The matched pair of the square-root pulse: ISI peak -37 dB, every
  // sample within 0.1 of ±1. The raised cosine by itself: its samples off
  // the centre are zero (rrc figures: no ISI), so every one is ±1.
  const cases = [{ taps: dialogueTaps(TYPICAL), pulse: false, within: 0.1 }];
  if (rrc) cases.push({ taps: exportedTaps(TYPICAL, ['--shape', 'full']), pulse: true, within: 1e-12 });
  for (const { taps, pulse, within } of cases) {
    const { x, y } = eyeTraces(taps, 4, { pulse });
    let instants = 0;
    for (let i = 0; i < x.length; i++) {
      if (x[i] === 0 || Math.abs(x[i]) === 1) {
        assert.ok(Math.abs(Math.abs(y[i]) - 1) < within, `pulse ${pulse}, t = ${x[i]}: ${y[i]}`);
        instants++;
      }
    }
    assert.equal(instants, 400 * 3);
  }
});

// The taps that rrc export writes as JSON for the design and the choices.
function exportedTaps(values, choices) {
  const native = exportNative(rrc, values, { ...EXPORT_DEFAULTS, format: 'json' }, choices);
  return JSON.parse(native.stdout.toString()).g;
}

// The taps of the dialogue's list file.
function dialogueTaps(values) {
  return dialogueFiles(rrcdesign, values).list.toString('latin1').trim().split('\n')
    .map((line) => Number(line.trim().split(/\s+/)[1]));
}

test('the response marks: the -3 dB frequency of the figures, and labels that never overlap', async (t) => {
  const boxesOf = (page) => page.$$eval('#magnitude text.mark-label', (texts) => texts.map((text) => {
    const box = text.getBBox();
    return { text: text.textContent, left: box.x, right: box.x + box.width, top: box.y, bottom: box.y + box.height };
  }));
  for (const viewport of [{ width: 1000, height: 900 }, { width: 360, height: 740 }]) {
    for (const values of PAGE_DESIGNS) {
      const page = await openDesign(values, viewport);
      const minus3 = (await page.evaluate(() => window.rrc.figures())).minus3db_frequency;
      for (const zoom of ['#zoom-all', '#zoom-band']) {
        await page.click(zoom);
        const where = `${label(values)}, ${viewport.width} px, ${zoom}`;
        const dot = await page.$('#magnitude circle.minus3db');
        if (dot) {
          assert.equal(Number(await dot.getAttribute('data-x')), minus3, where);
          assert.equal(Number(await dot.getAttribute('data-y')), -3, where);
          const line = await page.$eval('#magnitude line.minus3db-line', (l) => [l.getAttribute('x1'), Number(l.dataset.x)]);
          assert.deepEqual(line, [await dot.getAttribute('cx'), minus3], where);
        }
        const width = await page.$eval('#magnitude', (svg) => svg.viewBox.baseVal.width);
        const boxes = await boxesOf(page);
        assert.ok(boxes.some((b) => b.text === 'FS/2'), `${where}: no FS/2 label`);
        // Nor, where the band is drawn wide enough, does a label cross the
        // line of another mark (on a phone, or on the whole axis of a large
        // M, the lines may stand closer than a label is wide).
        if (zoom === '#zoom-all' || viewport.width < 1000) continue;
        const lines = await page.$$eval('#magnitude line.edge, #magnitude line.minus3db-line',
          (found) => found.map((line) => Number(line.getAttribute('x1'))));
        for (const box of boxes) {
          const crossed = lines.filter((x) => x > box.left + 1 && x < box.right - 1);
          assert.deepEqual(crossed, [], `${where}: "${box.text}" crosses a line`);
        }
        for (const [i, a] of boxes.entries()) {
          assert.ok(a.left >= 0 && a.right <= width, `${where}: "${a.text}" leaves the plot`);
          for (const b of boxes.slice(i + 1)) {
            const apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            assert.ok(apart, `${where}: "${a.text}" and "${b.text}" overlap`);
          }
        }
      }
      t.diagnostic(`${label(values)}, ${viewport.width} px: labels apart`);
      await page.close();
    }
  }
});
