// The few WASI imports that the design module may call, for a page (node has
// its own, node:wasi). The module is a library: it reads no file and needs no
// clock, so every call beyond writing a line of text to the console answers
// "not supported" (ENOSYS), and proc_exit stops the call that made it.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOSYS = 52;

export class WasiExit extends Error {
  constructor(code) {
    super(`the module exited with status ${code}`);
    this.code = code;
  }
}

// Imports for `module`: each function of wasi_snapshot_preview1 that it
// imports, known or not. Call `start(instance)` once it is instantiated.
export function wasiImports(module) {
  let memory = null;
  const view = () => new DataView(memory.buffer);
  const pending = { 1: '', 2: '' };
  // UTF-8, kept across calls: a character may be split between two writes.
  const decoders = { 1: new TextDecoder('utf-8'), 2: new TextDecoder('utf-8') };

  const known = {
    // Text to standard output or error goes to the console, line by line.
    fd_write(fd, iovs, iovsLength, writtenOut) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const v = view();
      let written = 0;
      for (let i = 0; i < iovsLength; i++) {
        const base = v.getUint32(iovs + 8 * i, true);
        const length = v.getUint32(iovs + 8 * i + 4, true);
        const bytes = new Uint8Array(memory.buffer, base, length);
        pending[fd] += decoders[fd].decode(bytes, { stream: true });
        written += length;
      }
      const lines = pending[fd].split('\n');
      pending[fd] = lines.pop();
      for (const line of lines) (fd === 1 ? console.log : console.error)(line);
      v.setUint32(writtenOut, written, true);
      return ERRNO_SUCCESS;
    },
    environ_sizes_get(countOut, sizeOut) {
      view().setUint32(countOut, 0, true);
      view().setUint32(sizeOut, 0, true);
      return ERRNO_SUCCESS;
    },
    environ_get() { return ERRNO_SUCCESS; },
    args_sizes_get(countOut, sizeOut) {
      view().setUint32(countOut, 0, true);
      view().setUint32(sizeOut, 0, true);
      return ERRNO_SUCCESS;
    },
    args_get() { return ERRNO_SUCCESS; },
    proc_exit(code) { throw new WasiExit(code); },
  };

  const functions = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') continue;
    functions[entry.name] = known[entry.name] ?? (() => ERRNO_NOSYS);
  }
  return {
    imports: { wasi_snapshot_preview1: functions },
    // A reactor module initialises its C++ library once, before any call.
    start(instance) {
      memory = instance.exports.memory;
      if (instance.exports._initialize) instance.exports._initialize();
    },
  };
}
