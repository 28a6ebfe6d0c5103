// The page: reads the four values, designs through the WebAssembly module,
// draws the responses, fills the figures table and offers the three files.
//
// Hooks for tests (part of the page's contract): the ids fs, m, l, alpha,
// design and figures, and window.rrc with ready, files() and figures().
import { drawPlot } from './plot.js';
import { FIELDS, RrcModule, bytesToString } from './rrc_module.js';
import { wasiImports } from './wasi_shim.js';

const FILE_NAMES = { list: 'rrc_list.txt', subfilters: 'rrc_subfilters.txt', response: 'rrc_response.txt' };
const FILE_TITLES = {
  list: '[t, g(t)] list',
  subfilters: 'g(t) sorted as subfilters',
  response: 'frequency response',
};

let module = null;
let shown = null;         // the design on the page, or null while the values are refused
let zoomToBand = false;
let downloadUrls = [];

const input = (name) => document.getElementById(name);
const errorOf = (name) => document.getElementById(`${name}-error`);

async function loadModule() {
  const response = await fetch(new URL('rrc.wasm', import.meta.url));
  if (!response.ok) throw new Error(`rrc.wasm: ${response.status} ${response.statusText}`);
  const compiled = await WebAssembly.compile(await response.arrayBuffer());
  const wasi = wasiImports(compiled);
  const instance = await WebAssembly.instantiate(compiled, wasi.imports);
  wasi.start(instance);
  return new RrcModule(instance);
}

function formValues() {
  return Object.fromEntries(FIELDS.map((name) => [name, input(name).value.trim()]));
}

function showRefusal(field, message) {
  for (const name of FIELDS) {
    const refused = name === field;
    errorOf(name).textContent = refused ? message : '';
    input(name).setAttribute('aria-invalid', refused ? 'true' : 'false');
  }
}

function setDownloads(design) {
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  const list = document.getElementById('downloads');
  list.replaceChildren();
  if (!design) return;
  for (const [key, bytes] of Object.entries(design.files)) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    downloadUrls.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = FILE_NAMES[key];
    link.id = `download-${key}`;
    link.textContent = `${FILE_NAMES[key]}`;
    const item = document.createElement('li');
    item.append(link, ` (${FILE_TITLES[key]}, ${bytes.length} bytes)`);
    list.append(item);
  }
}

// A line of the figures text: the name, padded with blanks to a column at
// least two past the longest name, then the value. Names hold single blanks
// only, so the first run of two or more ends the name.
const FIGURE_LINE = /^(\S.*?) {2,}(\S.*)$/;

function setFigures(design) {
  const body = document.querySelector('#figures tbody');
  body.replaceChildren();
  if (!design) return;
  for (const line of design.figuresText.split('\n')) {
    if (line === '') continue;
    const parts = FIGURE_LINE.exec(line) ?? [line, line, ''];
    const row = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = parts[1];
    const value = document.createElement('td');
    value.textContent = parts[2];
    row.append(name, value);
    body.append(row);
  }
}

function bandEdges(design) {
  const half = design.FS / 2;
  return [
    { x: (1 - design.ALPHA) * half, label: '(1−α)·FS/2', row: 0 },
    { x: half, label: 'FS/2', row: 1 },
    { x: (1 + design.ALPHA) * half, label: '(1+α)·FS/2', row: 2 },
  ];
}

function drawImpulse(design) {
  const { times, taps } = design;
  let low = 0;
  let high = 0;
  for (const g of taps) {
    low = Math.min(low, g);
    high = Math.max(high, g);
  }
  const pad = (high - low) * 0.05 || 1;
  drawPlot(document.getElementById('impulse'), {
    series: [{ x: times, y: taps, kind: taps.length <= 200 ? 'stems' : 'trace' }],
    range: { x: [times[0], times[times.length - 1]], y: [low - pad, high + pad] },
    xLabel: 't (symbol periods)',
    yLabel: 'g(t)',
  });
}

function drawMagnitude(design) {
  const { frequencies, levels } = design;
  const top = frequencies[frequencies.length - 1];
  const band = (1 + design.ALPHA) * (design.FS / 2);
  const x1 = zoomToBand ? Math.min(top, band * 1.15) : top;
  let low = 0;
  let high = 0;
  for (let i = 0; i < levels.length; i++) {
    if (frequencies[i] > x1 || !Number.isFinite(levels[i])) continue;
    low = Math.min(low, levels[i]);
    high = Math.max(high, levels[i]);
  }
  const floor = zoomToBand ? -60 : -140;
  const y0 = Math.max(floor, Math.floor(low / 10) * 10);
  const y1 = Math.max(5, Math.ceil(high / 5) * 5);
  drawPlot(document.getElementById('magnitude'), {
    series: [{ x: frequencies, y: levels, kind: 'trace' }],
    range: { x: [0, x1], y: [y0, y1] },
    xLabel: 'f (same unit as FS)',
    yLabel: 'level (dB)',
    marks: bandEdges(design),
  });
}

function show(design) {
  shown = design;
  document.getElementById('results').hidden = !design;
  setDownloads(design);
  setFigures(design);
  if (!design) return;
  drawImpulse(design);
  drawMagnitude(design);
}

function keepInUrl(values) {
  const url = new URL(window.location.href);
  for (const name of FIELDS) url.searchParams.set(name, values[name]);
  window.history.replaceState(null, '', url);
}

function designFromForm() {
  if (!module) return;
  const values = formValues();
  const started = performance.now();
  const result = module.design(values);
  if (result.refused) {
    showRefusal(result.refused.field, result.refused.message);
    show(null);
    document.getElementById('status').textContent = 'No design: correct the value marked.';
    return;
  }
  showRefusal(null, '');
  const designed = performance.now();
  show(result.design);
  const drawn = performance.now();
  keepInUrl(values);
  const d = result.design;
  window.rrc.timing = { design: designed - started, draw: drawn - designed };
  document.getElementById('status').textContent =
    `${d.taps.length} taps, ${d.levels.length} response points: designed in ` +
    `${(designed - started).toFixed(1)} ms, drawn in ${(drawn - designed).toFixed(1)} ms.`;
}

function setZoom(band) {
  zoomToBand = band;
  input('zoom-all').setAttribute('aria-pressed', String(!band));
  input('zoom-band').setAttribute('aria-pressed', String(band));
  if (shown) drawMagnitude(shown);
}

function start() {
  const parameters = new URL(window.location.href).searchParams;
  for (const name of FIELDS) {
    if (parameters.has(name)) input(name).value = parameters.get(name);
  }
  document.getElementById('values').addEventListener('submit', (event) => {
    event.preventDefault();
    designFromForm();
  });
  // Every edit designs again at the next frame: a refused value shows its
  // error at once, and nothing stays on offer for download meanwhile.
  let queued = false;
  document.getElementById('values').addEventListener('input', () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      designFromForm();
    });
  });
  // The plots are drawn at the size they are shown.
  let resizing = false;
  window.addEventListener('resize', () => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      if (!shown) return;
      drawImpulse(shown);
      drawMagnitude(shown);
    });
  });
  input('zoom-all').addEventListener('click', () => setZoom(false));
  input('zoom-band').addEventListener('click', () => setZoom(true));
}

window.rrc = {
  // The three files of the design shown, as strings of their exact bytes;
  // null before the first design and while a value is refused.
  files() {
    if (!shown) return null;
    const f = shown.files;
    return { list: bytesToString(f.list), subfilters: bytesToString(f.subfilters), response: bytesToString(f.response) };
  },
  // What `rrc figures --json` prints for the values shown, parsed; null as files().
  figures() {
    return shown && shown.figuresJson ? JSON.parse(shown.figuresJson) : null;
  },
  timing: null,
  ready: null,
};

start();
window.rrc.ready = loadModule().then(
  (loaded) => {
    module = loaded;
    document.getElementById('status').textContent = '';
    designFromForm();
  },
  (error) => {
    document.getElementById('status').textContent = `The design module did not load: ${error.message}`;
    throw error;
  },
);
