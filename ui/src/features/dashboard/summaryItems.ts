import { formatNumber } from "../../lib/numbers";
import type { VitalSign } from "../../types";

/** A value worth showing: present and not zero. */
function shown(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0;
}

/** The items of the latest-measurement panel, in order; zero and absent values are left out. */
export function latestVitalItems(vital: VitalSign): { label: string; value: string }[] {
  const items: { label: string; value: string }[] = [];
  if (shown(vital.height)) items.push({ label: "身高", value: `${formatNumber(vital.height)} cm` });
  if (shown(vital.weight)) items.push({ label: "体重", value: `${formatNumber(vital.weight)} kg` });
  if (shown(vital.systolic)) {
    const diastolic = vital.diastolic === null || vital.diastolic === undefined ? "" : formatNumber(vital.diastolic);
    items.push({ label: "血压", value: `${formatNumber(vital.systolic)}/${diastolic}` });
  }
  if (shown(vital.heart_rate)) items.push({ label: "心率", value: `${formatNumber(vital.heart_rate)} bpm` });
  if (shown(vital.blood_sugar)) items.push({ label: "血糖", value: `${formatNumber(vital.blood_sugar)} mmol/L` });
  return items;
}
