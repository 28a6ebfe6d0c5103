// Line plots drawn as SVG, with no library: axes with rounded ticks, traces,
// vertical marks with labels that never overlap, and dots.

const SVG = 'http://www.w3.org/2000/svg';
const MARGIN = { left: 62, right: 14, top: 14, bottom: 42 };
// The rows of the marks' labels, in pixels: their 11 px text is about 14 px
// from the top of its tallest letters to the bottom of its lowest.
const LABEL_ROW = 15;

function element(name, attributes, text) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// Tick values at 1, 2 or 5 times a power of ten, about `count` of them.
export function ticks(low, high, count) {
  const span = high - low;
  if (!(span > 0)) return [low];
  const raw = span / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((f) => f * power).find((s) => s >= raw);
  const values = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
    values.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  }
  return values;
}

function tickText(value) {
  const text = Number(value.toPrecision(6)).toString();
  return text.replace(/e\+?/, 'e');
}

// Places labels of the widths given beside vertical lines at pixel x, in
// rows from the top, between the pixels `low` and `high`: each to the right
// of its line, or else to its left, in the first row where it keeps `gap`
// pixels from every label already there and crosses no other line. Where
// the lines stand too close for that, in the first row where it keeps
// clear of the labels alone. Gives [{left, row}] in the order given.
export function placeLabels(lines, low, high, gap = 4) {
  const rows = [];
  const order = lines.map((_, i) => i).sort((a, b) => lines[a].x - lines[b].x);
  const placed = new Array(lines.length);
  for (const i of order) {
    const { x, width } = lines[i];
    const sides = [x + 3, x - 3 - width].filter((left) => left >= low && left + width <= high);
    if (sides.length === 0) sides.push(x + 3 + width <= high ? x + 3 : x - 3 - width);
    const apart = (row, left) => (rows[row] ?? []).every(([l, r]) => left + width + gap <= l || r + gap <= left);
    const uncrossed = (left) => lines.every((other, j) => j === i || other.x < left - 1 || other.x > left + width + 1);
    let choice = null;
    for (const clearOfLines of [true, false]) {
      for (let row = 0; row <= rows.length && !choice; row++) {
        const left = sides.find((side) => apart(row, side) && (!clearOfLines || uncrossed(side)));
        if (left !== undefined) choice = { left, row };
      }
      if (choice) break;
    }
    if (choice.row === rows.length) rows.push([]);
    rows[choice.row].push([choice.left, choice.left + width]);
    placed[i] = choice;
  }
  return placed;
}

// Draws into `svg`: series [{x, y, kind: 'trace' | 'stems', className}]
// (a NaN in x ends a line and starts the next), the ranges {x: [low, high],
// y: [low, high]}, axis labels, vertical marks [{x, label, className}] and
// dots [{x, y, className}]. Points outside the y range are drawn at its edge.
// The drawing has the size of the element in CSS pixels, so that its text
// keeps its size on a phone.
export function drawPlot(svg, { series, range, xLabel, yLabel, marks = [], dots = [] }) {
  svg.replaceChildren();
  const WIDTH = Math.round(Math.min(Math.max(svg.clientWidth || 640, 300), 960));
  const HEIGHT = Math.round(Math.max(WIDTH * 0.5, 240));
  svg.setAttribute('viewBox', `0 0 ${WIDTH} ${HEIGHT}`);
  const xTicks = Math.max(4, Math.round(WIDTH / 110));
  const [x0, x1] = range.x;
  const [y0, y1] = range.y;
  const plotWidth = WIDTH - MARGIN.left - MARGIN.right;
  const plotHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const sx = (x) => MARGIN.left + ((x - x0) / (x1 - x0)) * plotWidth;
  const sy = (y) => MARGIN.top + (1 - (Math.min(Math.max(y, y0), y1) - y0) / (y1 - y0)) * plotHeight;
  const fmt = (v) => v.toFixed(2);

  for (const x of ticks(x0, x1, xTicks)) {
    svg.append(element('line', { class: 'grid', x1: fmt(sx(x)), x2: fmt(sx(x)), y1: MARGIN.top, y2: HEIGHT - MARGIN.bottom }));
    svg.append(element('text', { class: 'tick', x: fmt(sx(x)), y: HEIGHT - MARGIN.bottom + 16, 'text-anchor': 'middle' }, tickText(x)));
  }
  for (const y of ticks(y0, y1, 5)) {
    svg.append(element('line', { class: 'grid', x1: MARGIN.left, x2: WIDTH - MARGIN.right, y1: fmt(sy(y)), y2: fmt(sy(y)) }));
    svg.append(element('text', { class: 'tick', x: MARGIN.left - 6, y: fmt(sy(y) + 4), 'text-anchor': 'end' }, tickText(y)));
  }
  if (y0 < 0 && y1 > 0) {
    svg.append(element('line', { class: 'zero', x1: MARGIN.left, x2: WIDTH - MARGIN.right, y1: fmt(sy(0)), y2: fmt(sy(0)) }));
  }
  // The labels are measured as drawn, then placed so that none overlaps another.
  const shownMarks = marks.filter((mark) => mark.x >= x0 && mark.x <= x1);
  const labels = shownMarks.map((mark) => {
    const className = mark.className ?? 'edge';
    svg.append(element('line', { class: className, 'data-x': mark.x, x1: fmt(sx(mark.x)), x2: fmt(sx(mark.x)), y1: MARGIN.top, y2: HEIGHT - MARGIN.bottom }));
    const text = element('text', { class: `${className}-label mark-label`, x: 0, y: 0 }, mark.label);
    svg.append(text);
    return text;
  });
  const places = placeLabels(shownMarks.map((mark, i) => ({ x: sx(mark.x), width: labels[i].getComputedTextLength() })),
    MARGIN.left, WIDTH - MARGIN.right);
  places.forEach(({ left, row }, i) => {
    labels[i].setAttribute('x', fmt(left));
    labels[i].setAttribute('y', MARGIN.top + 11 + LABEL_ROW * row);
  });

  // Only the points within the x range, and one beyond each end.
  const clip = document.createElementNS(SVG, 'clipPath');
  clip.id = `${svg.id}-clip`;
  clip.append(element('rect', { x: MARGIN.left, y: MARGIN.top, width: plotWidth, height: plotHeight }));
  svg.append(clip);
  for (const { x, y, kind, className } of series) {
    let path = '';
    let stems = '';
    let moveTo = true;
    for (let i = 0; i < x.length; i++) {
      if (Number.isNaN(x[i])) {
        moveTo = true;
        continue;
      }
      if ((x[i] < x0 && !(x[i + 1] >= x0)) || (x[i] > x1 && !(x[i - 1] <= x1))) continue;
      const px = fmt(sx(x[i]));
      const py = fmt(sy(Number.isNaN(y[i]) ? y0 : y[i]));
      path += `${moveTo ? 'M' : 'L'}${px} ${py}`;
      moveTo = false;
      if (kind === 'stems') stems += `M${px} ${fmt(sy(0))}V${py}`;
    }
    if (stems) svg.append(element('path', { class: 'stem', d: stems, 'clip-path': `url(#${clip.id})` }));
    svg.append(element('path', { class: className ?? 'trace', d: path, 'clip-path': `url(#${clip.id})` }));
  }

  for (const dot of dots) {
    if (dot.x < x0 || dot.x > x1 || dot.y < y0 || dot.y > y1) continue;
    svg.append(element('circle', { class: dot.className ?? 'dot', 'data-x': dot.x, 'data-y': dot.y, cx: fmt(sx(dot.x)), cy: fmt(sy(dot.y)), r: 3.5 }));
  }
  svg.append(element('rect', { class: 'frame', x: MARGIN.left, y: MARGIN.top, width: plotWidth, height: plotHeight }));
  svg.append(element('text', { class: 'axis-label', x: MARGIN.left + plotWidth / 2, y: HEIGHT - 6, 'text-anchor': 'middle' }, xLabel));
  svg.append(element('text', { class: 'axis-label', transform: `translate(14 ${MARGIN.top + plotHeight / 2}) rotate(-90)`, 'text-anchor': 'middle' }, yLabel));
}
