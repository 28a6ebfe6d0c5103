// The design module (rrc.wasm) seen from JavaScript: the page and the node
// tests load it through here. One design at a time; every result is copied
// out of the module's memory, so it stays valid after the next design.

export const FIELDS = ['fs', 'm', 'l', 'alpha'];
// The designer's choices, as rrc's --window, --shape and --normalise name
// them; a choice left out is the default, and the figures then do not name
// the choices.
export const CHOICES = ['window', 'shape', 'normalise'];

// Which text rrc_text gives (the numbering of web/module/exports.cpp).
const TEXT = { list: 0, subfilters: 1, response: 2, figuresJson: 3, figuresText: 4, message: 5, export: 6, exportNote: 7 };
const STATUS = { designed: 0, refused: 1, outOfMemory: 2, noDesign: 3, noFiles: 4 };

// The export's options, in the order of rrc_export_input; each is text as
// rrc export takes it after its option (bits and frac empty when not given).
export const EXPORT_OPTIONS = ['format', 'layout', 'bits', 'frac', 'rounding', 'overflow', 'name'];
// The formats of rrc export, in its order.
export const FORMATS = ['csv', 'json', 'npy', 'c', 'coe', 'mif', 'vhdl', 'sv', 'hex'];

// The module's texts for people (its messages, which quote what was typed,
// and the figures) are UTF-8.
const utf8 = new TextDecoder('utf-8');
export const bytesToText = (bytes) => utf8.decode(bytes);

// bytes as a string of the same length, one character per byte: the files,
// whose exact bytes the page offers
export function bytesToString(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

export class RrcModule {
  // `instance` is instantiated and started (its C++ library initialised).
  constructor(instance) {
    this.exports = instance.exports;
  }

  bytes(pointer, length) {
    return new Uint8Array(this.exports.memory.buffer, pointer, length).slice();
  }

  text(which) {
    const e = this.exports;
    return this.bytes(e.rrc_text(which), e.rrc_text_length(which));
  }

  // The last design's taps in one format: options {format, layout, bits,
  // frac, rounding, overflow, name} as text. Gives {bytes, note} (note: what
  // rrc export says on standard error after writing, or '') or {refused}.
  exportTaps(options) {
    const e = this.exports;
    const encoder = new TextEncoder();
    EXPORT_OPTIONS.forEach((name, index) => {
      const bytes = encoder.encode(String(options[name] ?? ''));
      const pointer = e.rrc_export_input(index, bytes.length);
      if (pointer === 0) throw new Error('the design module ran out of memory');
      new Uint8Array(e.memory.buffer, pointer, bytes.length).set(bytes);
    });
    const status = e.rrc_export();
    if (status === STATUS.outOfMemory) throw new Error('the design module ran out of memory');
    if (status === STATUS.noDesign) throw new Error('no design to export');
    if (status === STATUS.refused) return { refused: bytesToText(this.text(TEXT.message)) };
    return { bytes: this.text(TEXT.export), note: bytesToText(this.text(TEXT.exportNote)) };
  }

  // values: {fs, m, l, alpha} as the user typed them, and any of {window,
  // shape, normalise}. Gives
  //   {refused: {field, message}}, with field one of FIELDS or CHOICES, or
  //   {design: {...}} with the taps, the figures, the times, the response
  //   and the files' bytes.
  design(values) {
    const result = this.designTaps(values);
    if (result.refused) return result;
    return { design: { ...result.design, ...this.complete() } };
  }

  // The same as design(), but the taps and the figures alone, computed from
  // the taps as rrc figures computes them (no response grid): {refused} or
  // {design: {FS, M, L, ALPHA, taps, figuresJson, figuresText}}.
  designTaps(values) {
    const e = this.exports;
    const encoder = new TextEncoder();
    [...FIELDS, ...CHOICES].forEach((name, index) => {
      const bytes = encoder.encode(String(values[name] ?? ''));
      const pointer = e.rrc_input(index, bytes.length);
      if (pointer === 0) throw new Error('the design module ran out of memory');
      new Uint8Array(e.memory.buffer, pointer, bytes.length).set(bytes);
    });
    const status = e.rrc_design();
    if (status === STATUS.outOfMemory) throw new Error('the design module ran out of memory');
    const message = bytesToText(this.text(TEXT.message));
    if (status === STATUS.refused) {
      return { refused: { field: [...FIELDS, ...CHOICES][e.rrc_refused_field()], message } };
    }
    return {
      design: {
        FS: e.rrc_fs(),
        M: e.rrc_m(),
        L: e.rrc_l(),
        ALPHA: e.rrc_alpha(),
        taps: new Float64Array(e.memory.buffer, e.rrc_taps(), e.rrc_tap_count()).slice(),
        figuresJson: bytesToText(this.text(TEXT.figuresJson)),
        figuresText: bytesToText(this.text(TEXT.figuresText)),
      },
    };
  }

  // The rest of the last design (designTaps): {times, frequencies, levels,
  // files: {list, subfilters, response}, filesRefused}, the response grid
  // computed here; files null and filesRefused saying why where the
  // subfilter file's fields cannot hold the design, as rrc design refuses it.
  complete() {
    const e = this.exports;
    const status = e.rrc_complete();
    if (status === STATUS.outOfMemory) throw new Error('the design module ran out of memory');
    if (status === STATUS.noDesign) throw new Error('no design to complete');
    const memory = e.memory.buffer;
    const points = e.rrc_point_count();
    return {
      times: new Float64Array(memory, e.rrc_times(), e.rrc_tap_count()).slice(),
      frequencies: new Float32Array(memory, e.rrc_frequencies(), points).slice(),
      levels: new Float64Array(memory, e.rrc_levels(), points).slice(),
      // None where the files' fields cannot hold the design, and why.
      files: status === STATUS.noFiles ? null : {
        list: this.text(TEXT.list),
        subfilters: this.text(TEXT.subfilters),
        response: this.text(TEXT.response),
      },
      filesRefused: status === STATUS.noFiles ? bytesToText(this.text(TEXT.message)) : null,
    };
  }
}
