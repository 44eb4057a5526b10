/**
 * What the trend chart's axes span and how their ticks read: pure, so the
 * ranges and labels can be checked without a canvas.
 */

const DAY = 86400;

/** Readings that span less than this (in seconds) are drawn on a padded window. */
const MIN_TIME_SPAN = 2 * DAY;
/** Days shown either side of readings that all fall within a short span. */
const TIME_PADDING = 3 * DAY;

/**
 * The time axis's range in seconds. Readings that all fall within two days
 * (a single reading, or several on one day) are shown with three days either
 * side, rather than the years a zero-width range would stretch to.
 */
export function timeRange(min: number, max: number): [number, number] {
  if (max - min >= MIN_TIME_SPAN) return [min, max];
  const middle = (min + max) / 2;
  return [Math.min(min, middle - TIME_PADDING), Math.max(max, middle + TIME_PADDING)];
}

/**
 * The value axis's range: the kind's usual view widened to take in every
 * reading, with room above the highest and below the lowest so no point
 * sits on the plot's edge.
 */
export function valueRange(min: number | null, max: number | null, view?: readonly [number, number] | null): [number, number] {
  const lo = min ?? view?.[0] ?? 0;
  const hi = max ?? view?.[1] ?? 1;
  const spanLo = view ? Math.min(view[0], lo) : lo;
  const spanHi = view ? Math.max(view[1], hi) : hi;
  const padding = Math.max((spanHi - spanLo) * 0.08, 0.5);
  const lower = Math.min(lo - padding, view ? view[0] : Infinity);
  const upper = Math.max(hi + padding, view ? view[1] : -Infinity);
  return [lower, upper];
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/**
 * Tick labels of the time axis (local time): year and month when ticks are
 * a month or more apart, month and day when a day or more (the first tick,
 * and the first of each new year, with its year: a lone reading of 2023 is
 * not read as this year's), and month, day and time when closer, so every
 * label says which day it is.
 */
export function timeTickLabels(splits: readonly number[], step: number): string[] {
  let shownYear: number | null = null;
  return splits.map((seconds) => {
    const d = new Date(seconds * 1000);
    const year = d.getFullYear();
    const day = `${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
    if (step >= 28 * DAY) return `${year}-${pad2(d.getMonth() + 1)}`;
    if (step >= DAY) {
      const withYear = year !== shownYear;
      shownYear = year;
      return withYear ? `${year}-${day}` : day;
    }
    return `${day} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
  });
}

/** Width of one character of the axis font (12 px digits), rounded up. */
const CHAR_WIDTH = 8;
/** uPlot's tick length plus the gap between tick and label. */
const TICK_AND_GAP = 15;
/** Room kept between the longest label and the chart's edge. */
const EDGE = 6;

/** The CSS pixel width a value axis needs so its longest label is not clipped. */
export function valueAxisWidth(labels: readonly string[] | null | undefined): number {
  const longest = Math.max(3, ...(labels ?? []).map((label) => label.length));
  return longest * CHAR_WIDTH + TICK_AND_GAP + EDGE;
}
