import { shownMeasurements } from "../../lib/measurements";
import type { VitalSign } from "../../types";

/** The measurement texts of a row, in order, as "label：value unit" ("身高：170.5 cm"). */
export function vitalRowItems(vital: VitalSign): string[] {
  return shownMeasurements(vital).map((item) => `${item.label}：${item.value}`);
}
