import { shownMeasurements, type Measurement } from "../../lib/measurements";
import type { VitalSign } from "../../types";

/** The unit written straight after a row's number; blood sugar has none there. */
const rowUnits: Record<Measurement, string> = {
  height: "cm",
  weight: "kg",
  blood_pressure: "",
  heart_rate: "bpm",
  blood_sugar: "",
};

/** The measurement texts of a row, in order, as "label: value unit" ("身高: 170.5cm"). */
export function vitalRowItems(vital: VitalSign): string[] {
  return shownMeasurements(vital).map((item) => `${item.label}: ${item.value}${rowUnits[item.measurement]}`);
}
