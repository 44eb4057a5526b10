// Where a measured value stands: the bands behind the flags in the lists and
// on the dashboard, and behind the shaded areas of the charts.
//
// Each table lists its bands from the lowest up; a value belongs to the last
// band whose lower bound it reaches. A bound is either `from` (the value
// itself belongs to the band) or `above` (only larger values do), so "3.9–6.1
// is normal" and "≥ 7.0 is high" read as written.
//
// Where the figures come from:
// - Blood pressure (mmHg, adults, office readings): 中国高血压防治指南 2018 —
//   normal < 120 and < 80; 正常高值 (here "elevated", 偏高) 120–139 or 80–89;
//   hypertension ≥ 140 or ≥ 90. A reading takes the worse of its two values.
// - Blood sugar (mmol/L, venous/capillary plasma): WHO 1999 criteria as used by
//   中国2型糖尿病防治指南 2020 — fasting 3.9–6.1 normal, 6.1–7.0 impaired
//   (偏高), ≥ 7.0 diabetic range (高); after a meal (two hours) < 7.8 normal,
//   7.8–11.1 impaired, ≥ 11.1 diabetic range. Below 3.9 is hypoglycaemia
//   (the alert level of the same guideline and of the ADA) in any context.
//   A reading taken before sleep, marked "other" or with no context is not
//   known to be fasting, so it is judged against the after-meal band: a
//   random reading under 7.8 is no cause for a flag.
// - Temperature (°C, axillary as measured at home in China): ≥ 37.3 is fever
//   (发热, 诊断学 9th ed.); below 35.0 is hypothermia (WHO / common clinical
//   definition).
// - SpO₂ (%): < 95 is low at rest (WHO pulse-oximetry training manual: 95–100
//   normal; clinical attention below 95).
// - Heart rate (beats per minute, adults at rest): 60–100 normal (AHA;
//   诊断学: 窦性心动过缓 < 60, 窦性心动过速 > 100).
import type { Reading } from "./reading";

/** How a value stands; the order is the order of concern for a reading with two values. */
export type Tone = "normal" | "low" | "elevated" | "high";

export interface Band {
  /** The lowest value in the band (inclusive); absent for the lowest band. */
  from?: number;
  /** The band holds only values larger than this (exclusive lower bound). */
  above?: number;
  tone: Tone;
  /** The word shown with a flagged value; empty for normal values. */
  word: string;
}

/** The quantities that have bands. */
export type Quantity =
  | "systolic"
  | "diastolic"
  | "heart_rate"
  | "blood_sugar_fasting"
  | "blood_sugar_after_meal"
  | "temperature"
  | "oxygen_saturation";

export const bandTable: Record<Quantity, readonly Band[]> = {
  systolic: [
    { tone: "normal", word: "" },
    { from: 120, tone: "elevated", word: "偏高" },
    { from: 140, tone: "high", word: "高" },
  ],
  diastolic: [
    { tone: "normal", word: "" },
    { from: 80, tone: "elevated", word: "偏高" },
    { from: 90, tone: "high", word: "高" },
  ],
  heart_rate: [
    { tone: "low", word: "偏慢" },
    { from: 60, tone: "normal", word: "" },
    { above: 100, tone: "high", word: "偏快" },
  ],
  blood_sugar_fasting: [
    { tone: "low", word: "偏低" },
    { from: 3.9, tone: "normal", word: "" },
    { above: 6.1, tone: "elevated", word: "偏高" },
    { from: 7.0, tone: "high", word: "高" },
  ],
  blood_sugar_after_meal: [
    { tone: "low", word: "偏低" },
    { from: 3.9, tone: "normal", word: "" },
    { from: 7.8, tone: "elevated", word: "偏高" },
    { from: 11.1, tone: "high", word: "高" },
  ],
  temperature: [
    { tone: "low", word: "偏低" },
    { from: 35.0, tone: "normal", word: "" },
    { from: 37.3, tone: "high", word: "发热" },
  ],
  oxygen_saturation: [
    { tone: "low", word: "偏低" },
    { from: 95, tone: "normal", word: "" },
  ],
};

function reaches(value: number, band: Band): boolean {
  if (band.from !== undefined) return value >= band.from;
  if (band.above !== undefined) return value > band.above;
  return true;
}

/** The band of `value` in the table of `quantity`. */
export function bandOf(quantity: Quantity, value: number): Band {
  const bands = bandTable[quantity];
  let found = bands[0];
  for (const band of bands) if (reaches(value, band)) found = band;
  return found;
}

/** A flag on a value: its tone and the word shown with it (empty when normal). */
export interface Flag {
  tone: Tone;
  word: string;
}

const concern: Record<Tone, number> = { normal: 0, low: 1, elevated: 2, high: 3 };

/** The more worrying of two flags (the first on a tie). */
export function worse(a: Flag, b: Flag): Flag {
  return concern[b.tone] > concern[a.tone] ? b : a;
}

const normal: Flag = { tone: "normal", word: "" };

/** A present, non-zero number (zero means "not measured" throughout the page). */
export function measured(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0 && Number.isFinite(value);
}

/** The blood-sugar table that applies to a reading taken in `context`. */
export function bloodSugarQuantity(context: string | undefined): Quantity {
  return context === "fasting" ? "blood_sugar_fasting" : "blood_sugar_after_meal";
}

/** The flag of a blood pressure: the worse of its systolic and diastolic bands. */
export function bloodPressureFlag(systolic: number | null, diastolic: number | null): Flag {
  let flag = normal;
  if (measured(systolic)) flag = worse(flag, bandOf("systolic", systolic));
  if (measured(diastolic)) flag = worse(flag, bandOf("diastolic", diastolic));
  return flag;
}

/** The measurements of a reading that can carry a flag. */
export type FlaggedMeasurement = "blood_pressure" | "heart_rate" | "blood_sugar" | "temperature" | "oxygen_saturation";

/** The flag of one measurement of `vital`, or null when it was not measured. */
export function measurementFlag(vital: Reading, measurement: FlaggedMeasurement): Flag | null {
  switch (measurement) {
    case "blood_pressure":
      return measured(vital.systolic) || measured(vital.diastolic)
        ? bloodPressureFlag(vital.systolic, vital.diastolic)
        : null;
    case "heart_rate":
      return measured(vital.heart_rate) ? bandOf("heart_rate", vital.heart_rate) : null;
    case "blood_sugar":
      return measured(vital.blood_sugar) ? bandOf(bloodSugarQuantity(vital.context), vital.blood_sugar) : null;
    case "temperature":
      return measured(vital.temperature) ? bandOf("temperature", vital.temperature) : null;
    case "oxygen_saturation":
      return measured(vital.oxygen_saturation) ? bandOf("oxygen_saturation", vital.oxygen_saturation) : null;
  }
}

/** True when a flag is worth showing. */
export function isFlagged(flag: Flag | null): flag is Flag {
  return flag !== null && flag.tone !== "normal";
}

const flaggedMeasurements: readonly string[] = ["blood_pressure", "heart_rate", "blood_sugar", "temperature", "oxygen_saturation"];

/** The flag of a measurement as the lists name it ("height", "blood_pressure", …); null for one without bands. */
export function listedFlag(vital: Reading, measurement: string): Flag | null {
  return flaggedMeasurements.includes(measurement) ? measurementFlag(vital, measurement as FlaggedMeasurement) : null;
}
