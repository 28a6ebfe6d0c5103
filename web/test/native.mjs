// The native build's answers for a design: the dialogue program's three
// files, and `rrc figures --json`, each run in a temporary directory.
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

// `rrc figures --json` for the design, parsed.
// `options`: more of rrc's options (the choices).
export function figuresJson(rrc, [fs, m, l, alpha], options = []) {
  const run = spawnSync(rrc, ['figures', '--fs', fs, '-m', m, '-l', l, '--alpha', alpha, '--json', ...options]);
  if (run.status !== 0) throw new Error(`rrc figures exited with ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout.toString('latin1'));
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
