import { measured, measurementFlag, type Flag } from "./bands";
import { chartData, oldestFirst, periodStart, rounded, type ChartData, type ChartKind } from "./series";
import type { Reading } from "./reading";

/** A measurement the dashboard shows the latest value of. */
export interface LatestSpec {
  key: "height" | ChartKind;
  label: string;
  unit: string;
}

export const latestSpecs: readonly LatestSpec[] = [
  { key: "blood_pressure", label: "血压", unit: "mmHg" },
  { key: "heart_rate", label: "心率", unit: "次/分" },
  { key: "blood_sugar", label: "血糖", unit: "mmol/L" },
  { key: "temperature", label: "体温", unit: "°C" },
  { key: "oxygen_saturation", label: "血氧", unit: "%" },
  { key: "weight", label: "体重", unit: "kg" },
  { key: "height", label: "身高", unit: "cm" },
];

export interface LatestItem {
  chartKind: LatestSpec;
  reading: Reading;
  /** The value as shown ("128/82", "36.8"). */
  value: string;
  flag: Flag | null;
  /** The last 30 days of this measurement, for the trend line; null for height. */
  trend: ChartData | null;
}

function has(reading: Reading, key: LatestSpec["key"]): boolean {
  if (key === "blood_pressure") return measured(reading.systolic);
  return measured(reading[key]);
}

function valueText(reading: Reading, key: LatestSpec["key"]): string {
  if (key === "blood_pressure") {
    return `${reading.systolic}/${measured(reading.diastolic) ? reading.diastolic : ""}`;
  }
  return rounded(reading[key] as number, 2);
}

/**
 * The latest value of each measurement (newest by date, then time), each
 * with its flag and the trend of the 30 days ending `today`. A weight taken
 * two days before the newest blood pressure is still the latest weight.
 */
export function latestItems(readings: readonly Reading[], today: string): LatestItem[] {
  const newestFirst = oldestFirst(readings)
    .reverse()
    .map(({ reading }) => reading);
  const start = periodStart(today, 30);
  const items: LatestItem[] = [];
  for (const chartKind of latestSpecs) {
    const reading = newestFirst.find((r) => has(r, chartKind.key));
    if (!reading) continue;
    const flag = chartKind.key === "height" || chartKind.key === "weight" ? null : measurementFlag(reading, chartKind.key);
    const trend = chartKind.key === "height" ? null : chartData(readings, chartKind.key, start);
    items.push({ chartKind, reading, value: valueText(reading, chartKind.key), flag, trend });
  }
  return items;
}
