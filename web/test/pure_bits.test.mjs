// The bits under the design, printed by one program built twice: natively
// and for WebAssembly (run under node's WASI). The outputs must be equal.
//
// PURE_BITS_NATIVE: the native program; PURE_BITS_WASM: the module.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { WASI } from 'node:wasi';

import { firstDifference } from './native.mjs';

async function runWasi(path) {
  const dir = mkdtempSync(join(tmpdir(), 'rrc-wasi-'));
  const output = join(dir, 'stdout');
  const fd = openSync(output, 'w');
  try {
    const wasi = new WASI({ version: 'preview1', args: ['pure_bits'], env: {}, stdout: fd, returnOnExit: true });
    const compiled = await WebAssembly.compile(readFileSync(path));
    const instance = await WebAssembly.instantiate(compiled, wasi.getImportObject());
    const status = wasi.start(instance);
    closeSync(fd);
    return { status, stdout: readFileSync(output) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('crmath, the fields and the conversions: the same bytes natively and in WebAssembly', async () => {
  const native = spawnSync(process.env.PURE_BITS_NATIVE, [], { maxBuffer: 64 << 20 });
  assert.equal(native.status, 0);
  const wasm = await runWasi(process.env.PURE_BITS_WASM);
  assert.equal(wasm.status, 0);
  assert.ok(native.stdout.length > 1_000_000, 'the native program printed too little');
  assert.equal(firstDifference(wasm.stdout, native.stdout), null);
});
