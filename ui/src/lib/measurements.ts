// The measurements of one vital sign as the editor checks them and the
// lists show them, worked out from the table of measurement kinds.
import { formatNumber } from "./numbers";
import {
  fieldOrder,
  measured,
  measurementKinds,
  measurementRules,
  rowOrder,
  type MeasurementField,
  type MeasurementKind,
} from "./measurementKinds";
import type { VitalSign } from "../types";

export { measurementRules, type MeasurementField } from "./measurementKinds";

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
  for (const field of fieldOrder) {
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

/** A shown measurement: its kind, label and value with the unit ("65.25 kg", "120/80 mmHg"). */
export interface ShownMeasurement {
  measurement: MeasurementKind;
  label: string;
  value: string;
}

/**
 * Kind `measurement` of `vital` as shown, or null when its main field holds
 * nothing. A missing second value (a diastolic pressure) shows as "–".
 */
export function showMeasurement(vital: VitalSign, measurement: MeasurementKind): ShownMeasurement | null {
  const kind = measurementKinds[measurement];
  const [main, ...rest] = kind.fields;
  if (!measured(vital[main])) return null;
  const values = [main, ...rest].map((field) => {
    const value = vital[field];
    return measured(value) ? formatNumber(value) : "–";
  });
  return { measurement, label: kind.label, value: `${values.join("/")} ${kind.unit}` };
}

/** The measurements of `vital` worth showing, in a list row's order; zero and absent values are left out. */
export function shownMeasurements(vital: VitalSign): ShownMeasurement[] {
  return rowOrder.map((measurement) => showMeasurement(vital, measurement)).filter((item) => item !== null);
}
