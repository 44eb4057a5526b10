import { shownMeasurements, type Measurement } from "../../lib/measurements";
import type { VitalSign } from "../../types";

/** What follows a number in the latest-measurement panel: a space and the unit. */
const panelUnits: Record<Measurement, string> = {
  height: " cm",
  weight: " kg",
  blood_pressure: "",
  heart_rate: " bpm",
  blood_sugar: " mmol/L",
};

/** The items of the latest-measurement panel, in order; zero and absent values are left out. */
export function latestVitalItems(vital: VitalSign): { label: string; value: string }[] {
  return shownMeasurements(vital).map((item) => ({ label: item.label, value: `${item.value}${panelUnits[item.measurement]}` }));
}
