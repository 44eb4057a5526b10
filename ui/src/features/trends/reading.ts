import type { VitalSign } from "../../types";

/**
 * A measurement as the trends read it: the record type, with the time of
 * day, context, temperature and SpO₂ optional so readings stored before
 * those fields existed read as "not given".
 */
export type Reading = VitalSign &
  Partial<{ temperature: number | null; oxygen_saturation: number | null; time: string; context: string }>;

/** The texts of the contexts a reading can be taken in. */
export const contextLabels: Record<string, string> = {
  fasting: "空腹",
  after_meal: "餐后",
  before_sleep: "睡前",
  other: "其他",
};
