// The designs the web tests compare with the native build, as text typed by
// a user: [FS, M, L, ALPHA].

// The design library's own table (tests/unit/design_library_test.cpp): the
// corners of the accepted values.
export const LIBRARY_TABLE = [
  ['2400', '4', '8', '0.25'],
  ['2400', '16', '32', '0.25'],
  ['1e-30', '1', '512', '0.25'],
  ['1e-30', '512', '1', '1'],
  ['1e30', '1', '512', '0'],
  ['1e30', '512', '1', '0.5'],
  ['1', '4', '8', '1.17549435e-38'],
  ['1e-30', '16', '32', '1.17549435e-38'],
  ['1e30', '16', '32', '1'],
  ['9600', '1', '1', '0.35'],
  ['2400.1', '3', '7', '0.22'],
  ['1', '8', '64', '0'],
];

export const TYPICAL = ['2400', '4', '8', '0.25'];
export const LARGEST = ['2400', '16', '32', '0.25'];

// The page's five: the typical and the largest design, one symbol per tap,
// ALPHA = 0 and ALPHA = 1, an FS that single precision rounds.
export const PAGE_DESIGNS = [
  TYPICAL,
  LARGEST,
  ['9600', '1', '1', '0.35'],
  ['1', '8', '64', '0'],
  ['2400.1', '3', '7', '1'],
];

export const label = ([fs, m, l, alpha]) => `FS=${fs} M=${m} L=${l} ALPHA=${alpha}`;
