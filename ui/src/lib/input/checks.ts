// Checks of a whole entry before it is saved: dates and times not in the
// future, a reading with at least one measurement, and values far from the
// member's own recent ones, which are asked about once.
import { formatNumber } from "../numbers";
import { localDate, localTime } from "../dates";
import { measurementProblems, measurementRules, type MeasurementField } from "../measurements";
import type { VitalSign } from "../../types";
import { readDate } from "./dates";
import { readTime } from "./times";

export const noMeasurementText = "请至少填写一项测量值";
export const futureDateText = "日期不能晚于今天";
export const futureTimeText = "时间不能晚于现在";

/**
 * What is wrong with a date field's value (YYYY-MM-DD, or the text typed
 * when it read as no date), else undefined. Empty is wrong unless
 * `optional`; a day after `now`'s local date is refused.
 */
export function dateProblem(value: string, now: Date, optional = false): string | undefined {
  const date = readDate(value);
  if (!date.ok) return date.problem;
  if (date.value === null) return optional ? undefined : "请填写日期";
  return date.value > localDate(now) ? futureDateText : undefined;
}

/**
 * What is wrong with a time field's value (HH:MM, empty, or the text typed
 * when it read as no time) on the day `date`, else undefined: a time later
 * than `now` on today's local date is refused.
 */
export function timeProblem(value: string, date: string, now: Date): string | undefined {
  const time = readTime(value);
  if (!time.ok) return time.problem;
  if (time.value === null) return undefined;
  return date === localDate(now) && time.value > localTime(now) ? futureTimeText : undefined;
}

/** Whether `vital` holds any measurement at all. */
export function hasMeasurement(vital: Pick<VitalSign, MeasurementField>): boolean {
  return (Object.keys(measurementRules) as MeasurementField[]).some((field) => vital[field] != null);
}

export type ReadingProblems = Partial<Record<MeasurementField | "date" | "time" | "measurements", string>>;

/**
 * What keeps `vital` from being saved at `now`, per field ("measurements"
 * when it holds none); empty when nothing does.
 */
export function readingProblems(vital: VitalSign, now: Date): ReadingProblems {
  const problems: ReadingProblems = measurementProblems(vital);
  const date = dateProblem(vital.date, now);
  if (date) problems.date = date;
  const time = timeProblem(vital.time ?? "", vital.date, now);
  if (time) problems.time = time;
  if (!hasMeasurement(vital)) problems.measurements = noMeasurementText;
  return problems;
}

/** A measurement that changes little from one reading to the next, and how much within how many days is unusual. */
interface SteadyMeasurement {
  field: MeasurementField;
  days: number;
  /** The share of the earlier value beyond which a change is asked about. */
  change: number;
}

// Weight: ±20 % within a week. Height: ±10 % within a month (a child grows
// far less; a slipped digit or a value in another unit is far more).
const steadyMeasurements: readonly SteadyMeasurement[] = [
  { field: "weight", days: 7, change: 0.2 },
  { field: "height", days: 30, change: 0.1 },
];

function dayNumber(date: string): number {
  return Date.parse(`${date}T00:00:00Z`) / 86_400_000;
}

/**
 * The values of `vital` far from the member's own readings around its date
 * (`recent`, any order; `vital` itself among them is skipped), per field:
 * "确认数值？" with the nearest such reading's date and value. The value is
 * compared with the reading closest in date within the field's window.
 */
export function unusualValues(vital: VitalSign, recent: readonly VitalSign[]): Partial<Record<MeasurementField, string>> {
  const unusual: Partial<Record<MeasurementField, string>> = {};
  const day = dayNumber(vital.date);
  if (Number.isNaN(day)) return unusual;
  for (const { field, days, change } of steadyMeasurements) {
    const value = vital[field];
    if (value == null) continue;
    let nearest: { date: string; value: number; distance: number } | null = null;
    for (const other of recent) {
      const otherValue = other[field];
      if (other.id === vital.id || otherValue == null || otherValue <= 0) continue;
      const distance = Math.abs(dayNumber(other.date) - day);
      if (distance <= days && (nearest === null || distance < nearest.distance)) {
        nearest = { date: other.date, value: otherValue, distance };
      }
    }
    if (nearest && Math.abs(value - nearest.value) > change * nearest.value) {
      const rule = measurementRules[field];
      unusual[field] = `确认数值？${nearest.date} 记录为 ${formatNumber(nearest.value)} ${rule.unit}，再按保存即存入`;
    }
  }
  return unusual;
}
