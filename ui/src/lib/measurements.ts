// The measured quantities of a vital sign: their labels, units, plausible
// ranges and how a measurement is shown. Every page takes its labels and
// units from here, so they read the same everywhere.
import { formatNumber } from "./numbers";
import type { VitalSign } from "../types";

/** A number field of a vital sign. */
export type MeasurementField =
  | "height"
  | "weight"
  | "systolic"
  | "diastolic"
  | "heart_rate"
  | "blood_sugar"
  | "temperature"
  | "oxygen_saturation";

export interface MeasurementRule {
  label: string;
  unit: string;
  /** Integer fields read "120.7" as 120; decimal ones keep the fraction. */
  kind: "integer" | "decimal";
  step: number;
  /** The plausible range, both ends included. */
  min: number;
  max: number;
}

/**
 * The plausible range of each measurement: wide enough for every real
 * reading of a child or an adult (a newborn's weight, a hypertensive crisis,
 * a hypoglycaemia), narrow enough to catch a slipped digit (1380 for 138).
 */
export const measurementRules: Record<MeasurementField, MeasurementRule> = {
  height: { label: "身高", unit: "cm", kind: "decimal", step: 0.1, min: 30, max: 250 },
  weight: { label: "体重", unit: "kg", kind: "decimal", step: 0.1, min: 0.5, max: 400 },
  systolic: { label: "收缩压", unit: "mmHg", kind: "integer", step: 1, min: 50, max: 260 },
  diastolic: { label: "舒张压", unit: "mmHg", kind: "integer", step: 1, min: 30, max: 160 },
  heart_rate: { label: "心率", unit: "次/分", kind: "integer", step: 1, min: 25, max: 250 },
  blood_sugar: { label: "血糖", unit: "mmol/L", kind: "decimal", step: 0.1, min: 1, max: 35 },
  // Body temperature: deep hypothermia to the highest fevers survived.
  temperature: { label: "体温", unit: "°C", kind: "decimal", step: 0.1, min: 30, max: 45 },
  oxygen_saturation: { label: "血氧", unit: "%", kind: "integer", step: 1, min: 50, max: 100 },
};

/** A field's label with its unit, as every editor shows it: "收缩压（mmHg）". */
export function labelWithUnit(field: MeasurementField): string {
  const rule = measurementRules[field];
  return `${rule.label}（${rule.unit}）`;
}

/**
 * What is wrong with the numbers of `vital`, per field; empty when it may be
 * saved. An empty field is fine; a value outside its range names the field
 * and the range; a systolic pressure must exceed the diastolic one.
 */
export function measurementProblems(vital: Pick<VitalSign, MeasurementField>): Partial<Record<MeasurementField, string>> {
  const problems: Partial<Record<MeasurementField, string>> = {};
  for (const field of Object.keys(measurementRules) as MeasurementField[]) {
    const value = vital[field];
    const rule = measurementRules[field];
    if (value === null || value === undefined) continue;
    if (value < rule.min || value > rule.max) {
      problems[field] = `${rule.label}应在 ${formatNumber(rule.min)}–${formatNumber(rule.max)} ${rule.unit} 之间`;
    }
  }
  const { systolic, diastolic } = vital;
  if (!problems.systolic && !problems.diastolic && systolic !== null && diastolic !== null && systolic <= diastolic) {
    problems.systolic = "收缩压应高于舒张压";
  }
  return problems;
}

/** The quantities a list row or the dashboard shows, blood pressure being one of them. */
export type Measurement =
  | "height"
  | "weight"
  | "blood_pressure"
  | "heart_rate"
  | "blood_sugar"
  | "temperature"
  | "oxygen_saturation";

export const shownOrder: readonly Measurement[] = [
  "height",
  "weight",
  "blood_pressure",
  "heart_rate",
  "blood_sugar",
  "temperature",
  "oxygen_saturation",
];

/** A value worth showing: present and not zero. */
function present(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0;
}

/** A shown measurement: its label and its value with the unit ("65.25 kg", "120/80 mmHg"). */
export interface ShownMeasurement {
  measurement: Measurement;
  label: string;
  value: string;
}

/**
 * Measurement `measurement` of `vital` as shown, or null when it holds
 * none. A blood pressure needs a systolic value; a missing diastolic one
 * shows as "–".
 */
export function showMeasurement(vital: VitalSign, measurement: Measurement): ShownMeasurement | null {
  if (measurement === "blood_pressure") {
    if (!present(vital.systolic)) return null;
    const diastolic = present(vital.diastolic) ? formatNumber(vital.diastolic) : "–";
    return { measurement, label: "血压", value: `${formatNumber(vital.systolic)}/${diastolic} mmHg` };
  }
  const value = vital[measurement];
  if (!present(value)) return null;
  const rule = measurementRules[measurement];
  return { measurement, label: rule.label, value: `${formatNumber(value)} ${rule.unit}` };
}

/** The measurements of `vital` worth showing, in order; zero and absent values are left out. */
export function shownMeasurements(vital: VitalSign): ShownMeasurement[] {
  return shownOrder.map((measurement) => showMeasurement(vital, measurement)).filter((item) => item !== null);
}

/**
 * The latest value of each measurement across `vitals` (newest first, as the
 * core lists them), with the date it was taken: a weight from two days
 * before the newest blood pressure is still the latest weight.
 */
export function latestMeasurements(vitals: readonly VitalSign[]): (ShownMeasurement & { date: string })[] {
  const latest: (ShownMeasurement & { date: string })[] = [];
  for (const measurement of shownOrder) {
    for (const vital of vitals) {
      const shown = showMeasurement(vital, measurement);
      if (shown) {
        latest.push({ ...shown, date: vital.date });
        break;
      }
    }
  }
  return latest;
}
