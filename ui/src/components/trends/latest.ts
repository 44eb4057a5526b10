import { measurementFlag, type Flag } from "./bands";
import { chartData, chartFor, oldestFirst, periodStart, rounded, type ChartData } from "./series";
import type { Reading } from "./reading";
import { contextLabel, dashboardOrder, measured, measurementKinds, type MeasurementKind } from "../../lib/measurementKinds";

/** A measurement the dashboard shows the latest value of. */
export interface LatestDescription {
  key: MeasurementKind;
  label: string;
  unit: string;
}

export interface LatestItem {
  chartKind: LatestDescription;
  reading: Reading;
  /** The value as shown ("128/82", "36.8"). */
  value: string;
  /** For a kind charted per context (blood sugar): the context it was taken in ("餐后"), "未注明" when none was given; else "". */
  context: string;
  flag: Flag | null;
  /** The last 30 days of this measurement (of the same context, for blood sugar), for the trend line; null for height. */
  trend: ChartData | null;
}

/** True when `reading` has the main value of `kind`. */
function has(reading: Reading, kind: MeasurementKind): boolean {
  return measured(reading[measurementKinds[kind].fields[0]]);
}

/** The kind's values of `reading` as shown, to two decimals, "/" between two ("128/82", "36.8"). */
function valueText(reading: Reading, kind: MeasurementKind): string {
  return measurementKinds[kind].fields
    .map((field) => {
      const value = reading[field];
      return measured(value) ? rounded(value, 2) : "";
    })
    .join("/");
}

/**
 * The latest value of each measurement (newest by date, then time), each
 * with its flag and the trend of the 30 days ending `today`. A weight taken
 * two days before the newest blood pressure is still the latest weight. A
 * blood sugar says the context it was taken in, and its trend is of that
 * context alone.
 */
export function latestItems(readings: readonly Reading[], today: string): LatestItem[] {
  const newestFirst = oldestFirst(readings)
    .reverse()
    .map(({ reading }) => reading);
  const start = periodStart(today, 30);
  const items: LatestItem[] = [];
  for (const key of dashboardOrder) {
    const reading = newestFirst.find((r) => has(r, key));
    if (!reading) continue;
    const { label, unit, chart, byContext } = measurementKinds[key];
    const trend = chart === null || key === "height" ? null : chartData(readings, chartFor(key, reading.context), start);
    const context = byContext ? contextLabel(reading.context) || "未注明" : "";
    items.push({ chartKind: { key, label, unit }, reading, value: valueText(reading, key), context, flag: measurementFlag(reading, key), trend });
  }
  return items;
}
