import { formatNumber } from "../../lib/numbers";
import type { VitalSign } from "../../types";

/** A value worth showing in a row: present and not zero. */
function shown(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0;
}

/**
 * The measurement texts of a row, in order. Zero and absent values are left
 * out; a blood pressure needs a systolic value and shows nothing after the
 * slash when the diastolic one is absent; blood sugar has no unit.
 */
export function vitalRowItems(vital: VitalSign): string[] {
  const items: string[] = [];
  if (shown(vital.height)) items.push(`身高: ${formatNumber(vital.height)}cm`);
  if (shown(vital.weight)) items.push(`体重: ${formatNumber(vital.weight)}kg`);
  if (shown(vital.systolic)) {
    const diastolic = vital.diastolic === null || vital.diastolic === undefined ? "" : formatNumber(vital.diastolic);
    items.push(`血压: ${formatNumber(vital.systolic)}/${diastolic}`);
  }
  if (shown(vital.heart_rate)) items.push(`心率: ${formatNumber(vital.heart_rate)}bpm`);
  if (shown(vital.blood_sugar)) items.push(`血糖: ${formatNumber(vital.blood_sugar)}`);
  return items;
}
