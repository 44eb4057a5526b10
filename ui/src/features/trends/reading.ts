import type { VitalSign } from "../../types";

/** A measurement as the trends read it (time of day, context, temperature and SpO₂ may be absent). */
export type Reading = VitalSign;

/** The texts of the contexts a reading can be taken in. */
export const contextLabels: Record<string, string> = {
  fasting: "空腹",
  after_meal: "餐后",
  before_sleep: "睡前",
  other: "其他",
};
