// The design off the page's main thread: this worker holds the WebAssembly
// module, designs, writes every export format and computes the eye, and
// posts the results back, so that typing never waits for a design.
//
// A request: {id, values: {fs, m, l, alpha, window, shape, normalise} (a
// choice empty or left out: the default), exportOptions: {layout, bits,
// frac, rounding, overflow, name}}. The answer: {id, result} with result
// {refused: {field, message}} or {design, exports, eye}, or {id, error}.
// The design is made again only when the values change; the exports are
// written again at every request. design.timing holds the milliseconds of
// the taps and figures (design), of the response grid and the three files
// (response) and of the eye.
import { eyeTraces } from './eye.js';
import { CHOICES, FIELDS, FORMATS, RrcModule } from './rrc_module.js';
import { wasiImports } from './wasi_shim.js';

async function loadModule() {
  const response = await fetch(new URL('rrc.wasm', import.meta.url));
  if (!response.ok) throw new Error(`rrc.wasm: ${response.status} ${response.statusText}`);
  const compiled = await WebAssembly.compile(await response.arrayBuffer());
  const wasi = wasiImports(compiled);
  const instance = await WebAssembly.instantiate(compiled, wasi.imports);
  wasi.start(instance);
  return new RrcModule(instance);
}

const loading = loadModule();
let lastValues = null;   // the values of the module's current design, as text
let lastResult = null;   // its result, with the eye

function sameValues(a, b) {
  return a !== null && [...FIELDS, ...CHOICES].every((name) => (a[name] ?? '') === (b[name] ?? ''));
}

function answer(module, { values, exportOptions }) {
  if (!sameValues(lastValues, values)) {
    const started = performance.now();
    const result = module.designTaps(values);
    const designed = performance.now();
    if (result.refused) {
      lastValues = null;
      lastResult = null;
      return { refused: result.refused };
    }
    // The plot of the response and the downloads need the grid.
    const design = { ...result.design, ...module.complete() };
    const completed = performance.now();
    // A raised cosine is a Nyquist pulse itself: its eye is its own.
    const eye = eyeTraces(design.taps, design.M, { pulse: JSON.parse(design.figuresJson).isi_of === 'pulse' });
    design.timing = { design: designed - started, response: completed - designed, eye: performance.now() - completed };
    lastValues = { ...values };
    lastResult = { design, eye };
  }
  const exports = {};
  for (const format of FORMATS) exports[format] = module.exportTaps({ ...exportOptions, format });
  return { ...lastResult, exports };
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    const module = await loading;
    self.postMessage({ id, result: answer(module, event.data) });
  } catch (error) {
    self.postMessage({ id, error: error.message });
  }
};
