// Medians and the Markdown table of the benchmark run.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The median of the finite values; NaN when there is none. */
export function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/**
 * Whether a row meets its goal: `goal` is the largest ratio to the baseline, `limit` the largest
 * value and `absolute` a second largest value; `strict` makes the bounds exclusive. Null when the
 * row sets no goal.
 */
export function verdict({ value, baseline, goal, limit, absolute, strict }) {
  const checks = [];
  const within = (v, bound) => (strict ? v < bound : v <= bound);
  if (goal != null) checks.push(within(value / baseline, goal));
  if (limit != null) checks.push(within(value, limit));
  if (absolute != null) checks.push(value < absolute);
  if (checks.length === 0) return null;
  if (![value, baseline ?? 0].every(Number.isFinite)) return false;
  return checks.every(Boolean);
}

function goalText({ goal, limit, absolute, strict, fmt, against }) {
  const parts = [];
  const op = strict ? '<' : '≤';
  if (goal != null) parts.push(goal === 1 && strict ? `below the ${against}` : `${op} ${goal.toFixed(2)} ×`);
  if (limit != null) parts.push(`${op} ${fmt(limit)}`);
  if (absolute != null) parts.push(`< ${fmt(absolute)}`);
  return parts.length ? parts.join(' and ') : 'report';
}

/** Rows of { figure, value, baseline, against, fmt, goal?, limit?, absolute?, strict? }. */
export function table(rows) {
  const show = (fmt, v) => (Number.isFinite(v) ? fmt(v) : 'n/a');
  const lines = ['| figure | Lumenvale | baseline | ratio | goal |', '|---|---:|---:|---:|---|'];
  for (const row of rows) {
    const hasBaseline = row.baseline != null;
    const ratio = hasBaseline ? row.value / row.baseline : NaN;
    const met = verdict(row);
    const mark = met === null ? '' : met ? ' ✔' : ' ✘';
    lines.push(`| ${row.figure} | ${show(row.fmt, row.value)} | ${hasBaseline ? `${show(row.fmt, row.baseline)} (${row.against})` : '—'} | ` +
      `${Number.isFinite(ratio) ? `${ratio.toFixed(2)} ×` : '—'} | ${goalText(row)}${mark} |`);
  }
  return lines.join('\n');
}
