import { formatNumber } from "./numbers";
import type { VitalSign } from "../types";

/** The measured quantities a vital sign can show, blood pressure being one of them. */
export type Measurement = "height" | "weight" | "blood_pressure" | "heart_rate" | "blood_sugar";

/** A value worth showing: present and not zero. */
function shown(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0;
}

/**
 * The measurements of `vital` worth showing, in order, each with its label
 * and number text (units are the caller's). Zero and absent values are left
 * out; a blood pressure needs a systolic value and shows nothing after the
 * slash when the diastolic one is absent.
 */
export function shownMeasurements(vital: VitalSign): { measurement: Measurement; label: string; value: string }[] {
  const items: { measurement: Measurement; label: string; value: string }[] = [];
  if (shown(vital.height)) items.push({ measurement: "height", label: "身高", value: formatNumber(vital.height) });
  if (shown(vital.weight)) items.push({ measurement: "weight", label: "体重", value: formatNumber(vital.weight) });
  if (shown(vital.systolic)) {
    const diastolic = vital.diastolic === null || vital.diastolic === undefined ? "" : formatNumber(vital.diastolic);
    items.push({ measurement: "blood_pressure", label: "血压", value: `${formatNumber(vital.systolic)}/${diastolic}` });
  }
  if (shown(vital.heart_rate)) {
    items.push({ measurement: "heart_rate", label: "心率", value: formatNumber(vital.heart_rate) });
  }
  if (shown(vital.blood_sugar)) {
    items.push({ measurement: "blood_sugar", label: "血糖", value: formatNumber(vital.blood_sugar) });
  }
  return items;
}
