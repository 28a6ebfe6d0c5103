// The native build's answers for a design: the dialogue program's three
// files (run in a temporary directory), `rrc design`'s, `rrc figures` and
// `rrc export`. `options`: more of rrc's options (the choices).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// The three files that rrcdesign writes for the design, as Buffers.
export function dialogueFiles(rrcdesign, [fs, m, l, alpha]) {
  const dir = mkdtempSync(join(tmpdir(), 'rrc-web-'));
  try {
    const answers = ['list.txt', 'subfilters.txt', 'response.txt', fs, m, l, alpha].join('\n') + '\n';
    const run = spawnSync(rrcdesign, [], { cwd: dir, input: answers });
    if (run.status !== 0) throw new Error(`rrcdesign exited with ${run.status}: ${run.stderr}`);
    return {
      list: readFileSync(join(dir, 'list.txt')),
      subfilters: readFileSync(join(dir, 'subfilters.txt')),
      response: readFileSync(join(dir, 'response.txt')),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The three files that `rrc design` writes for the design, as Buffers.
export function rrcDesignFiles(rrc, [fs, m, l, alpha], options = []) {
  const dir = mkdtempSync(join(tmpdir(), 'rrc-web-'));
  try {
    const run = spawnSync(rrc, ['design', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, ...options], { cwd: dir });
    if (run.status !== 0) throw new Error(`rrc design exited with ${run.status}: ${run.stderr}`);
    return {
      list: readFileSync(join(dir, 'rrc_list.txt')),
      subfilters: readFileSync(join(dir, 'rrc_subfilters.txt')),
      response: readFileSync(join(dir, 'rrc_response.txt')),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// `rrc figures --json` for the design, parsed.
export function figuresJson(rrc, [fs, m, l, alpha], options = []) {
  const run = spawnSync(rrc, ['figures', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, '--json', ...options]);
  if (run.status !== 0) throw new Error(`rrc figures exited with ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout.toString('latin1'));
}

// `rrc figures` for the design: its lines for people, without their ends.
export function figuresLines(rrc, [fs, m, l, alpha], options = []) {
  const run = spawnSync(rrc, ['figures', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, ...options]);
  if (run.status !== 0) throw new Error(`rrc figures exited with ${run.status}: ${run.stderr}`);
  const lines = run.stdout.toString('utf8').split('\n');
  if (lines.pop() !== '') throw new Error('rrc figures: the last line has no end');
  return lines;
}

// The line on which `rrc figures` refuses the design, decoded as UTF-8.
export function figuresRefusal(rrc, [fs, m, l, alpha], options = []) {
  const run = spawnSync(rrc, ['figures', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, ...options]);
  if (run.status !== 2) throw new Error(`rrc figures exited with ${run.status}, not 2`);
  return run.stderr.toString('utf8').replace(/\n$/, '');
}

// Where two byte strings first differ, for a readable failure.
export function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a[i] === b[i]) i++;
  if (i === n && a.length === b.length) return null;
  const line = a.subarray ? Buffer.from(a.subarray(0, i)).toString('latin1').split('\n').length
                          : a.slice(0, i).split('\n').length;
  return `byte ${i} (line ${line}); lengths ${a.length} and ${b.length}`;
}

// `rrc export` for the design and the page's export options {format,
// layout, bits, frac, rounding, overflow, name} (bits and frac '' when not
// given) and the choices' options: {status, stdout (a Buffer), stderr (text)}.
export function exportNative(rrc, [fs, m, l, alpha], options, choices = []) {
  const args = ['export', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, '--format', options.format,
    '--layout', options.layout, '--name', options.name, ...choices];
  if (options.bits !== '') {
    args.push('--bits', options.bits, '--rounding', options.rounding, '--overflow', options.overflow);
    if (options.frac !== '') args.push('--frac', options.frac);
  }
  const run = spawnSync(rrc, args);
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString('utf8') };
}
