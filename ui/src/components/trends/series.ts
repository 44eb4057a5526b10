// What a chart shows: the measurement kinds behind its tabs, the periods,
// the points of a period in time order and the figures of its text summary.
import { measurementFlag, type Flag } from "./bands";
import type { Reading } from "./reading";
import {
  contextGroup,
  fieldBands,
  fieldValue,
  kindOrder,
  measured,
  measurementKinds,
  measurementRules,
  type Band,
  type ChartSettings,
  type ContextChart,
  type MeasurementKind,
  type ReadingContext,
} from "../../lib/measurementKinds";

/** The kinds that have a chart. */
export type ChartKind = Exclude<MeasurementKind, "height">;

/** One line of a chart: its label and how it reads its value off a reading. */
export interface LineDescription {
  label: string;
  value: (reading: Reading) => number | null;
}

/**
 * A chart's tab: the kind's label and unit, its lines and what its background
 * shows. `Kind` is a measurement kind, or what else is charted the same way
 * (a lab test's history).
 */
export interface ChartDescription<Kind extends string = ChartKind> extends Omit<ChartSettings, "shade"> {
  kind: Kind;
  /** The tab's text. */
  label: string;
  unit: string;
  /** The main line first; weight's second line (BMI) has a scale of its own. */
  lines: LineDescription[];
  /** The bands that shade the chart's background, if any. */
  shade: readonly Band[] | null;
  /** The reading context this chart is limited to, for one context of a kind charted per context. */
  context?: ReadingContext;
  /** For a kind charted per context (blood sugar): a chart per context, in the table's order. */
  byContext?: readonly ChartDescription<Kind>[];
}

/** The chart of one context of `kind`: the readings of that context only, over its bands. */
function contextChart(kind: ChartKind, base: ChartSettings, part: ContextChart): ChartDescription {
  const field = measurementKinds[kind].fields[0];
  return {
    kind,
    label: part.label,
    unit: measurementKinds[kind].unit,
    lines: [{ label: part.label, value: (reading) => (contextGroup(reading.context) === part.context ? fieldValue(reading, field) : null) }],
    shade: base.shade ? fieldBands(base.shade.field, part.context) : null,
    limits: [],
    view: part.view,
    context: part.context,
  };
}

/** The charted kinds, in the order of the tabs. */
export const chartDescriptions: readonly ChartDescription[] = kindOrder.flatMap((kind): ChartDescription[] => {
  const { label, unit, fields, chart, byContext } = measurementKinds[kind];
  if (!chart || kind === "height") return [];
  return [
    {
      ...chart,
      kind,
      label,
      unit,
      lines: fields.map((field) => ({ label: measurementRules[field].label, value: (reading: Reading) => fieldValue(reading, field) })),
      shade: chart.shade ? fieldBands(chart.shade.field, chart.shade.context) : null,
      byContext: byContext?.map((part) => contextChart(kind, chart, part)),
    },
  ];
});

/** The charts a tab draws: one per context for a kind charted per context, else the kind's own. */
export function chartParts(described: ChartDescription): readonly ChartDescription[] {
  return described.byContext ?? [described];
}

/** The chart of `kind` for a reading taken in `context`: its context's chart for a kind charted per context. */
export function chartFor(kind: ChartKind, context: string | undefined): ChartDescription {
  const described = chartDescription(kind);
  return described.byContext?.find((part) => part.context === contextGroup(context)) ?? described;
}

export function chartDescription(kind: ChartKind): ChartDescription {
  return chartDescriptions.find((chart) => chart.kind === kind)!;
}

/** The periods a chart can show; `days` null is everything recorded. */
export const periods: readonly { days: number | null; label: string }[] = [
  { days: 7, label: "7天" },
  { days: 30, label: "30天" },
  { days: 90, label: "90天" },
  { days: 365, label: "1年" },
  { days: null, label: "全部" },
];

/** The date `days` calendar days before `date` (both YYYY-MM-DD). */
export function daysBefore(date: string, days: number): string {
  const [y, m, d] = date.split("-").map(Number);
  const shifted = new Date(Date.UTC(y, m - 1, d - days));
  return shifted.toISOString().slice(0, 10);
}

/** The first date of a period of `days` days ending with `today`, or "" for all. */
export function periodStart(today: string, days: number | null): string {
  return days === null ? "" : daysBefore(today, days - 1);
}

/** Minutes after midnight of a reading's time; an untimed reading stands at noon of its day. */
function minuteOfDay(reading: Reading): number {
  const time = reading.time ?? "";
  if (!/^\d\d:\d\d$/.test(time)) return 12 * 60;
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3));
}

/** A reading's moment as Unix seconds of the local date and time (what the chart's time axis reads). */
export function readingSeconds(reading: Reading): number {
  const [y, m, d] = reading.date.split("-").map(Number);
  const minutes = minuteOfDay(reading);
  return new Date(y, m - 1, d, Math.floor(minutes / 60), minutes % 60).getTime() / 1000;
}

/** Body-mass index from a weight in kg and a height in cm, to one decimal. */
export function bmi(weight: number, height: number): number {
  return Math.round((weight / (height / 100) ** 2) * 10) / 10;
}

/** The readings with their moments, oldest first (each moment worked out once: sorting 3,650 readings compares ~40,000 pairs). */
export function oldestFirst(readings: readonly Reading[]): { reading: Reading; seconds: number }[] {
  return readings.map((reading) => ({ reading, seconds: readingSeconds(reading) })).sort((a, b) => a.seconds - b.seconds);
}

/** Readings put in time order once, for charts drawn again and again from the same list. */
export class OrderedReadings {
  readonly list: { reading: Reading; seconds: number }[];
  constructor(readings: readonly Reading[]) {
    this.list = oldestFirst(readings);
  }
}

/** What a point's tooltip says besides its values: its date, time, context and note. */
export interface PointDetails {
  date: string;
  time?: string;
  context?: string;
  notes: string;
}

/** The points of a chart: what ChartData holds, for anything charted over time. */
export interface ChartPoints {
  readings: readonly PointDetails[];
  xs: number[];
  lines: (number | null)[][];
  flags: (Flag | null)[];
}

export interface ChartData extends ChartPoints {
  /** The readings that have a value on the main line, oldest first. */
  readings: Reading[];
  /** Unix seconds of each reading. */
  xs: number[];
  /** One array per line, aligned with `xs`; null where a reading lacks that line's value. */
  lines: (number | null)[][];
  /** The flag of each reading's measurement, aligned with `xs` (null for weight). */
  flags: (Flag | null)[];
}

/**
 * The points of `chart` (a kind, or one context's chart of it) from
 * `readings` (in any order) dated on or after `start` (YYYY-MM-DD, "" for
 * all), oldest first. Weight gains a BMI line when a height is known: each
 * reading uses its own height, else the latest earlier one, else the first
 * one measured.
 */
export function chartData(readings: readonly Reading[] | OrderedReadings, chart: ChartKind | ChartDescription, start: string): ChartData {
  const chartKind = typeof chart === "string" ? chartDescription(chart) : chart;
  const kind = chartKind.kind;
  const main = chartKind.lines[0].value;
  const inOrder = readings instanceof OrderedReadings ? readings.list : oldestFirst(readings);
  const picked: Reading[] = [];
  const xs: number[] = [];
  for (const { reading, seconds } of inOrder) {
    if (reading.date >= start && main(reading) !== null) {
      picked.push(reading);
      xs.push(seconds);
    }
  }

  const lines = chartKind.lines.map((line) => picked.map(line.value));
  if (kind === "weight") {
    let height: number | null = inOrder.find(({ reading }) => measured(reading.height))?.reading.height ?? null;
    const heightAt = new Map<Reading, number | null>();
    for (const { reading } of inOrder) {
      if (measured(reading.height)) height = reading.height;
      heightAt.set(reading, height);
    }
    if (height !== null) {
      lines.push(
        picked.map((reading) => {
          const h = heightAt.get(reading) ?? null;
          return h === null ? null : bmi(main(reading)!, h);
        }),
      );
    }
  }
  return {
    readings: picked,
    xs,
    lines,
    flags: picked.map((reading) => measurementFlag(reading, kind)),
  };
}

/** The figures of a line over a period: latest, lowest, highest, mean and how many readings. */
export interface LineStats {
  latest: number;
  min: number;
  max: number;
  mean: number;
  count: number;
}

export function lineStats(values: readonly (number | null)[]): LineStats | null {
  let count = 0;
  let sum = 0;
  let min = Infinity;
  let max = -Infinity;
  let latest = NaN;
  for (const v of values) {
    if (v === null) continue;
    count++;
    sum += v;
    if (v < min) min = v;
    if (v > max) max = v;
    latest = v;
  }
  return count === 0 ? null : { latest, min, max, mean: sum / count, count };
}

/** A number rounded to `digits` decimals in its shortest form (5.65 → "5.7", 120 → "120"). */
export function rounded(value: number, digits = 1): string {
  const factor = 10 ** digits;
  return String(Math.round(value * factor) / factor);
}
