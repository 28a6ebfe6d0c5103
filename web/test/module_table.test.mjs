// The page's module (rrc.wasm) under node's own WASI: the design library's
// table of designs gives the native dialogue program's bytes, and refused
// values are refused with their field named.
//
// RRC_SITE: the built site; RRCDESIGN: the native dialogue program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { WASI } from 'node:wasi';
import { spawnSync } from 'node:child_process';

import { LIBRARY_TABLE, label } from './designs.mjs';
import { dialogueFiles, figuresJson, firstDifference } from './native.mjs';

const site = process.env.RRC_SITE;
const rrcdesign = process.env.RRCDESIGN;
const rrc = process.env.RRC || null;

async function loadModule() {
  const { RrcModule } = await import(pathToFileURL(join(site, 'rrc_module.js')));
  const compiled = await WebAssembly.compile(readFileSync(join(site, 'rrc.wasm')));
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  const instance = await WebAssembly.instantiate(compiled, wasi.getImportObject());
  wasi.initialize(instance);
  return new RrcModule(instance);
}

const module = await loadModule();

test('the design table gives the dialogue program\'s bytes', () => {
  for (const values of LIBRARY_TABLE) {
    const [fs, m, l, alpha] = values;
    const result = module.design({ fs, m, l, alpha });
    assert.ok(result.design, `${label(values)}: refused: ${result.refused?.message}`);
    const expected = dialogueFiles(rrcdesign, values);
    for (const file of ['list', 'subfilters', 'response']) {
      const difference = firstDifference(Buffer.from(result.design.files[file]), expected[file]);
      assert.equal(difference, null, `${label(values)}, ${file} file: differs at ${difference}`);
    }
  }
});

test('a refused value names its field and says why', () => {
  const cases = [
    { values: ['2,400', '4', '8', '0.25'], field: 'fs' },
    { values: ['2400', '0', '8', '0.25'], field: 'm' },
    { values: ['2400', '4', '0x10', '0.25'], field: 'l' },
    { values: ['2400', '64', '129', '0.25'], field: 'l' },  // M*L above 8192 is named by L
    { values: ['2400', '4', '8', '1.5'], field: 'alpha' },
    { values: ['2400', '4', '8', ''], field: 'alpha' },
  ];
  for (const { values, field } of cases) {
    const [fs, m, l, alpha] = values;
    const result = module.design({ fs, m, l, alpha });
    assert.equal(result.refused?.field, field, label(values));
    assert.ok(result.refused.message.length > 0, label(values));
  }
});

// One design with each choice: the taps, the figures and the export are
// native rrc's, bit for bit (the figures' JSON and the export's stamp name
// the choices only when one is given).
test('every choice gives native rrc\'s taps and figures', { skip: !rrc }, () => {
  const values = ['2400', '4', '8', '0.25'];
  const [fs, m, l, alpha] = values;
  const options = [
    [], ['--window', 'rectangular'], ['--window', 'hann'], ['--window', 'blackman'], ['--window', 'kaiser:8'],
    ['--shape', 'full'], ['--normalise', 'energy'], ['--normalise', 'dc'], ['--normalise', 'peak'],
    ['--window', 'kaiser:4', '--shape', 'full', '--normalise', 'energy'],
  ];
  for (const option of options) {
    const choices = {};
    for (let i = 0; i < option.length; i += 2) choices[option[i].slice(2)] = option[i + 1];
    const result = module.design({ fs, m, l, alpha, ...choices });
    assert.ok(result.design, `${option.join(' ')}: refused: ${result.refused?.message}`);
    assert.deepEqual(JSON.parse(result.design.figuresJson), figuresJson(rrc, values, option), option.join(' '));
    const exported = spawnSync(rrc, ['export', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, '--format', 'json',
                                     ...option]);
    assert.equal(exported.status, 0, exported.stderr.toString());
    assert.deepEqual(Array.from(result.design.taps), JSON.parse(exported.stdout.toString()).g, option.join(' '));
    // the export's bytes, its stamp naming the choices when one is given
    const taps = module.exportTaps({ format: 'json', layout: 'direct', bits: '', frac: '', rounding: 'nearest-even',
                                     overflow: 'error', name: 'rrc_taps' });
    assert.equal(firstDifference(Buffer.from(taps.bytes), exported.stdout), null, `${option.join(' ')}: export`);
  }
  const refused = module.design({ fs, m, l, alpha, window: 'kaiser:-1' });
  assert.deepEqual(refused.refused, { field: 'window', message: 'the Kaiser beta must lie within [0, 50]' });
});
