// The page: reads the four values and the designer's choices, has the
// design worker (design_worker.js) design them off the main thread, draws
// the responses and the eye, fills the figures table and offers the three
// files and every export format.
//
// Hooks for tests (part of the page's contract): the ids fs, m, l, alpha,
// window, beta, shape, normalise, design and figures, the export controls
// bits, frac, rounding, overflow, layout and name, and window.rrc with
// ready, settled(), files(), figures() and timing.
import { drawPlot } from './plot.js';
import { FIELDS, FORMATS, bytesToString } from './rrc_module.js';

// The file each export format is offered as, from the identifier.
const EXPORT_FILES = {
  csv: (name) => `${name}.csv`,
  json: (name) => `${name}.json`,
  npy: (name) => `${name}.npy`,
  c: (name) => `${name}.h`,
  coe: (name) => `${name}.coe`,
  mif: (name) => `${name}.mif`,
  vhdl: (name) => `${name}_pkg.vhd`,
  sv: (name) => `${name}_pkg.sv`,
  hex: (name) => `${name}.hex`,
};
const EXPORT_CONTROLS = ['bits', 'frac', 'rounding', 'overflow', 'layout', 'name'];

const FILE_NAMES = { list: 'rrc_list.txt', subfilters: 'rrc_subfilters.txt', response: 'rrc_response.txt' };
const FILE_TITLES = {
  list: '[t, g(t)] list',
  subfilters: 'g(t) sorted as subfilters',
  response: 'frequency response',
};

let shown = null;         // the design on the page, or null while the values are refused
let zoomToBand = false;
let downloadUrls = [];
let exportUrls = [];

// The choices' controls and their defaults, the dialogue's recipe. A
// choice at its default is not given to the module, so that with every
// default the figures and the exports do not name the choices and every
// byte is the dialogue's, as with rrc given none of its choice options.
const CHOICE_DEFAULTS = { window: 'hamming', shape: 'root', normalise: 'none' };
// The fields that show a refusal beside them; the module refuses a Kaiser
// window by its beta, the one part of it typed.
const MARKED_FIELDS = [...FIELDS, 'beta'];
const REFUSED_AT = { window: 'beta' };

const input = (name) => document.getElementById(name);
const errorOf = (name) => document.getElementById(`${name}-error`);

// The four values as typed, and the choices as rrc's --window, --shape and
// --normalise spell them (kaiser:BETA), each only when not the default.
function formValues() {
  const values = Object.fromEntries(FIELDS.map((name) => [name, input(name).value.trim()]));
  const windowName = input('window').value;
  if (windowName === 'kaiser') values.window = `kaiser:${input('beta').value.trim()}`;
  else if (windowName !== CHOICE_DEFAULTS.window) values.window = windowName;
  for (const name of ['shape', 'normalise']) {
    if (input(name).value !== CHOICE_DEFAULTS[name]) values[name] = input(name).value;
  }
  return values;
}

// The export options as rrc export takes them: bits and frac empty when not
// given, and the options that need --bits left out without it.
function exportOptions() {
  const options = Object.fromEntries(EXPORT_CONTROLS.map((name) => [name, input(name).value]));
  if (options.bits === '') {
    options.frac = '';
    options.rounding = 'nearest-even';
    options.overflow = 'error';
  }
  return options;
}

function showRefusal(field, message) {
  const at = REFUSED_AT[field] ?? field;
  for (const name of MARKED_FIELDS) {
    const refused = name === at;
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
  if (!design.files) {
    const item = document.createElement('li');
    item.id = 'downloads-refused';
    item.textContent = `No files: ${design.filesRefused}`;
    list.append(item);
    return;
  }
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

function setExports(design, exports) {
  for (const url of exportUrls) URL.revokeObjectURL(url);
  exportUrls = [];
  const list = document.getElementById('exports');
  list.replaceChildren();
  const message = document.getElementById('export-message');
  const nameError = errorOf('name');
  message.textContent = '';
  nameError.textContent = '';
  input('name').setAttribute('aria-invalid', 'false');
  if (!design) return;
  const name = input('name').value;
  // A refused identifier refuses every format that the options allow.
  const nameRefusal = FORMATS.map((format) => exports[format].refused).find((r) => r?.startsWith('--name: '));
  if (nameRefusal) {
    nameError.textContent = nameRefusal.slice('--name: '.length);
    input('name').setAttribute('aria-invalid', 'true');
    return;
  }
  const notes = new Set();
  for (const format of FORMATS) {
    const item = document.createElement('li');
    const answer = exports[format];
    if (answer.refused) {
      item.className = 'refused';
      const reason = document.createElement('span');
      reason.className = 'reason';
      // rrc export's reason, without the option it names there.
      reason.textContent = answer.refused.replace(/^--format: /, '');
      item.id = `export-${format}`;
      item.append(`${format}: `, reason);
    } else {
      const url = URL.createObjectURL(new Blob([answer.bytes],
        { type: format === 'npy' ? 'application/octet-stream' : 'text/plain' }));
      exportUrls.push(url);
      const link = document.createElement('a');
      link.href = url;
      link.download = EXPORT_FILES[format](name);
      link.id = `export-${format}`;
      link.dataset.format = format;
      link.textContent = link.download;
      item.append(link, ` (${format}, ${answer.bytes.length} bytes)`);
      if (answer.note) notes.add(answer.note);
    }
    list.append(item);
  }
  message.textContent = [...notes].join('; ');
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
    { x: (1 - design.ALPHA) * half, label: '(1−α)·FS/2' },
    { x: half, label: 'FS/2' },
    { x: (1 + design.ALPHA) * half, label: '(1+α)·FS/2' },
  ];
}

// The -3 dB frequency of the figures, or null when the design has none.
function minus3db(design) {
  const f = design.figuresJson ? JSON.parse(design.figuresJson).minus3db_frequency : null;
  return typeof f === 'number' ? f : null;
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
  const edges = bandEdges(design);
  const minus3 = minus3db(design);
  drawPlot(document.getElementById('magnitude'), {
    series: [{ x: frequencies, y: levels, kind: 'trace' }],
    range: { x: [0, x1], y: [y0, y1] },
    xLabel: 'f (same unit as FS)',
    yLabel: 'level (dB)',
    marks: minus3 === null ? edges
      : [...edges, { x: minus3, label: '−3 dB', className: 'minus3db-line' }],
    dots: minus3 === null ? [] : [{ x: minus3, y: -3, className: 'minus3db' }],
  });
}

function drawEye(eye) {
  let low = 0;
  let high = 0;
  for (const v of eye.y) {
    if (Number.isNaN(v)) continue;
    low = Math.min(low, v);
    high = Math.max(high, v);
  }
  const pad = (high - low) * 0.05 || 1;
  drawPlot(document.getElementById('eye'), {
    series: [{ x: eye.x, y: eye.y, kind: 'trace', className: 'eye-trace' }],
    range: { x: [-1, 1], y: [low - pad, high + pad] },
    xLabel: 't (symbol periods, 0 at the sampling instant)',
    yLabel: 'matched-filter output',
  });
}

// The ISI of the figures, and so the eye, is the pulse's own (the full
// shape, a Nyquist pulse by itself) rather than the matched pair's.
function isiOfPulse(design) {
  return JSON.parse(design.figuresJson).isi_of === 'pulse';
}

function setEyeTitle(design) {
  const pulse = isiOfPulse(design);
  document.getElementById('eye-title').textContent = pulse ? 'Eye diagram of the pulse' : 'Eye diagram of the matched pair';
  document.getElementById('eye-caption').textContent = pulse
    ? 'The taps alone (a raised cosine is a Nyquist pulse by itself), driven by 400 random ±1 symbols ' +
      'and cut at every symbol instant into two symbol periods; 1 is the centre value.'
    : 'The taps convolved with themselves, driven by 400 random ±1 symbols ' +
      'and cut at every symbol instant into two symbol periods; 1 is the centre value.';
  input('eye').setAttribute('aria-label', pulse
    ? 'The pulse\'s output for 400 random symbols over two symbol periods'
    : 'The matched-filter output of 400 random symbols over two symbol periods');
}

let eyeShown = null;

function show(result) {
  shown = result ? result.design : null;
  eyeShown = result ? result.eye : null;
  document.getElementById('results').hidden = !shown;
  setDownloads(shown);
  setExports(shown, result ? result.exports : null);
  setFigures(shown);
  if (!shown) return;
  setEyeTitle(shown);
  drawImpulse(shown);
  drawEye(eyeShown);
  drawMagnitude(shown);
}

// The values in the address, and the choices after them as the controls
// hold them (window=kaiser&beta=8), only those not at their default: a link
// opens the same design, and with the defaults the address is the four
// values alone.
function keepInUrl(values) {
  const url = new URL(window.location.href);
  for (const name of FIELDS) url.searchParams.set(name, values[name]);
  for (const name of ['window', 'beta', 'shape', 'normalise']) url.searchParams.delete(name);
  if (values.window?.startsWith('kaiser:')) {
    url.searchParams.set('window', 'kaiser');
    url.searchParams.set('beta', values.window.slice('kaiser:'.length));
  } else if (values.window) {
    url.searchParams.set('window', values.window);
  }
  for (const name of ['shape', 'normalise']) if (values[name]) url.searchParams.set(name, values[name]);
  window.history.replaceState(null, '', url);
}

// The choices of an address: a name that the controls do not offer is left
// at the default (and so leaves the address when the design is shown).
function choicesFromUrl(parameters) {
  const offers = (name, value) => Array.from(input(name).options, (o) => o.value).includes(value);
  let windowName = parameters.get('window');
  // rrc's own spelling, kaiser:BETA, as well
  if (windowName?.startsWith('kaiser:')) {
    input('beta').value = windowName.slice('kaiser:'.length);
    windowName = 'kaiser';
  }
  if (offers('window', windowName)) input('window').value = windowName;
  if (parameters.has('beta')) input('beta').value = parameters.get('beta');
  for (const name of ['shape', 'normalise']) {
    if (offers(name, parameters.get(name))) input(name).value = parameters.get(name);
  }
}

// Beta means nothing but to a Kaiser window.
function enableBeta() {
  const kaiser = input('window').value === 'kaiser';
  input('beta').disabled = !kaiser;
  if (!kaiser) {
    errorOf('beta').textContent = '';
    input('beta').setAttribute('aria-invalid', 'false');
  }
}

// The worker answers one request at a time. While one is out, edits only
// mark the form as changed; the next request, with the values then in the
// form, goes when the answer comes. So the answers never queue up behind
// typing, and the last answer is that of the form as it stands.
const worker = new Worker(new URL('design_worker.js', import.meta.url), { type: 'module' });
let requestId = 0;
let inFlight = null;      // {id, values} of the request out, or null
let changed = false;      // the form changed since the request out was made
let waiting = [];         // settled() callers
let firstAnswer;
const answered = new Promise((resolve) => { firstAnswer = resolve; });

function request() {
  if (inFlight) {
    changed = true;
    return;
  }
  changed = false;
  inFlight = { id: ++requestId, values: formValues(), started: performance.now() };
  worker.postMessage({ id: inFlight.id, values: inFlight.values, exportOptions: exportOptions() });
}

function settle() {
  if (inFlight || changed) return;
  const callers = waiting;
  waiting = [];
  for (const resolve of callers) resolve();
}

worker.onmessage = (event) => {
  const { id, result, error } = event.data;
  if (!inFlight || id !== inFlight.id) return;
  const { values, started } = inFlight;
  inFlight = null;
  if (error) {
    show(null);
    document.getElementById('status').textContent = `The design failed: ${error}`;
  } else if (result.refused) {
    showRefusal(result.refused.field, result.refused.message);
    show(null);
    document.getElementById('status').textContent = 'No design: correct the value marked.';
  } else {
    showRefusal(null, '');
    const drawing = performance.now();
    show(result);
    const drawn = performance.now();
    keepInUrl(values);
    const d = result.design;
    window.rrc.timing = { ...d.timing, draw: drawn - drawing, answer: drawing - started };
    document.getElementById('status').textContent =
      `${d.taps.length} taps, ${d.levels.length} response points: designed in ` +
      `${d.timing.design.toFixed(1)} ms, response in ${d.timing.response.toFixed(1)} ms, ` +
      `drawn in ${(drawn - drawing).toFixed(1)} ms.`;
  }
  firstAnswer();
  if (changed) request();
  else settle();
};

worker.onerror = (event) => {
  document.getElementById('status').textContent = `The design module did not load: ${event.message}`;
};

function setZoom(band) {
  zoomToBand = band;
  input('zoom-all').setAttribute('aria-pressed', String(!band));
  input('zoom-band').setAttribute('aria-pressed', String(band));
  if (shown) drawMagnitude(shown);
}

// B from 2 to 32 bits, or none (full precision); F from 0 to 62, or the
// largest that fits. Rounding, overflow and F mean nothing without B.
function fillExportControls() {
  const option = (value, text) => Object.assign(document.createElement('option'), { value, textContent: text });
  input('bits').append(option('', 'none (full precision)'));
  for (let b = 2; b <= 32; b++) input('bits').append(option(String(b), String(b)));
  input('frac').append(option('', 'largest that fits'));
  for (let f = 0; f <= 62; f++) input('frac').append(option(String(f), String(f)));
  const enable = () => {
    const quantised = input('bits').value !== '';
    for (const name of ['frac', 'rounding', 'overflow']) input(name).disabled = !quantised;
  };
  input('bits').addEventListener('change', enable);
  enable();
}

function start() {
  const parameters = new URL(window.location.href).searchParams;
  for (const name of FIELDS) {
    if (parameters.has(name)) input(name).value = parameters.get(name);
  }
  choicesFromUrl(parameters);
  input('window').addEventListener('change', enableBeta);
  enableBeta();
  fillExportControls();
  // Every edit designs again, in the worker; the page stays with the
  // design shown until the answer comes.
  for (const form of ['values', 'export-options']) {
    document.getElementById(form).addEventListener('submit', (event) => {
      event.preventDefault();
      request();
    });
    document.getElementById(form).addEventListener('input', request);
  }
  // The plots are drawn at the size they are shown.
  let resizing = false;
  window.addEventListener('resize', () => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      if (!shown) return;
      drawImpulse(shown);
      drawEye(eyeShown);
      drawMagnitude(shown);
    });
  });
  input('zoom-all').addEventListener('click', () => setZoom(false));
  input('zoom-band').addEventListener('click', () => setZoom(true));
}

window.rrc = {
  // The three files of the design shown, as strings of their exact bytes;
  // null before the first design, while a value is refused, and where the
  // files cannot hold the design.
  files() {
    if (!shown || !shown.files) return null;
    const f = shown.files;
    return { list: bytesToString(f.list), subfilters: bytesToString(f.subfilters), response: bytesToString(f.response) };
  },
  // What `rrc figures --json` prints for the values shown, parsed; null as files().
  figures() {
    return shown && shown.figuresJson ? JSON.parse(shown.figuresJson) : null;
  },
  // Resolves when the page shows the answer for the form as it stands.
  settled() {
    return new Promise((resolve) => {
      waiting.push(resolve);
      settle();
    });
  },
  timing: null,
  // Resolves when the first answer is shown.
  ready: answered,
};

start();
request();
