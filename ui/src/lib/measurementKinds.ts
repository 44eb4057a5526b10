// The one table of what a vital sign measures. Each stored number (a
// field) has its label, unit, plausible range and bands here; each kind the
// pages show (blood pressure being two fields) has its chart settings. The
// editor, the list rows, the dashboard, the charts, the printed summary and
// the CSV export all read their labels, units and limits from this file.
import type { MeasurementContext, VitalSign } from "../types";

/** A number field of a vital sign. */
export type MeasurementField =
  | "height"
  | "weight"
  | "systolic"
  | "diastolic"
  | "heart_rate"
  | "blood_sugar"
  | "temperature"
  | "oxygen_saturation";

/** How a value stands; the order is the order of concern for a reading with two values. */
export type Tone = "normal" | "low" | "elevated" | "high";

/**
 * One band of a field's table. A table lists its bands from the lowest up; a
 * value belongs to the last band whose lower bound it reaches. A bound is
 * either `from` (the value itself belongs to the band) or `above` (only
 * larger values do), so "3.9–6.1 is normal" and "≥ 7.0 is high" read as
 * written.
 */
export interface Band {
  /** The lowest value in the band (inclusive); absent for the lowest band. */
  from?: number;
  /** The band holds only values larger than this (exclusive lower bound). */
  above?: number;
  tone: Tone;
  /** The word shown with a flagged value; empty for normal values. */
  word: string;
}

/** The contexts a reading can be taken in, in the order the editor offers them, with their texts. */
export const readingContexts = [
  { value: "fasting", label: "空腹" },
  { value: "after_meal", label: "餐后" },
  { value: "before_sleep", label: "睡前" },
  { value: "other", label: "其他" },
] as const satisfies readonly { value: MeasurementContext; label: string }[];

export type ReadingContext = (typeof readingContexts)[number]["value"];

/** The text of a reading's context ("空腹"), or "" when it has none or one this page does not know. */
export function contextLabel(context: string | undefined): string {
  return readingContexts.find((c) => c.value === context)?.label ?? "";
}

/**
 * The context a reading is charted and summed up under: its own, or
 * "other" when it has none (or one this page does not know). Such a reading
 * is not known to be fasting and is judged by the same bands as "other".
 */
export function contextGroup(context: string | undefined): ReadingContext {
  return readingContexts.find((c) => c.value === context)?.value ?? "other";
}

// Where the bands' figures come from:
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

/** A band from `bound` up (`from`: the bound itself belongs to it; `above`: only larger values do). */
const band = (tone: Tone, word: string, bound: { from: number } | { above: number } | null = null): Band => ({ ...bound, tone, word });

const belowNormalSugar = [band("low", "偏低"), band("normal", "", { from: 3.9 })];
const fastingSugarBands = [...belowNormalSugar, band("elevated", "偏高", { above: 6.1 }), band("high", "高", { from: 7.0 })];
const afterMealSugarBands = [...belowNormalSugar, band("elevated", "偏高", { from: 7.8 }), band("high", "高", { from: 11.1 })];

export interface MeasurementRule {
  label: string;
  /** The unit the value is stored and shown in. */
  unit: string;
  /** Integer fields read "120.7" as 120; decimal ones keep the fraction. */
  kind: "integer" | "decimal";
  step: number;
  /** The plausible range, both ends included. */
  min: number;
  max: number;
  /** The bands a value is judged by; null where no value is out of range (height, weight). */
  bands: readonly Band[] | null;
  /** Bands of their own for readings taken in a given context, in place of `bands`. */
  contextBands?: Partial<Record<ReadingContext, readonly Band[]>>;
}

const integer = { kind: "integer", step: 1 } as const;
const decimal = { kind: "decimal", step: 0.1 } as const;

/**
 * The fields in the order of the CSV export's columns. The plausible ranges
 * are wide enough for every real reading of a child or an adult (a
 * newborn's weight, a hypertensive crisis, a hypoglycaemia), narrow enough
 * to catch a slipped digit (1380 for 138). Body temperature: deep
 * hypothermia to the highest fevers survived.
 */
export const measurementRules: Readonly<Record<MeasurementField, MeasurementRule>> = {
  systolic: {
    label: "收缩压", unit: "mmHg", ...integer, min: 50, max: 260,
    bands: [band("normal", ""), band("elevated", "偏高", { from: 120 }), band("high", "高", { from: 140 })],
  },
  diastolic: {
    label: "舒张压", unit: "mmHg", ...integer, min: 30, max: 160,
    bands: [band("normal", ""), band("elevated", "偏高", { from: 80 }), band("high", "高", { from: 90 })],
  },
  heart_rate: {
    label: "心率", unit: "次/分", ...integer, min: 25, max: 250,
    bands: [band("low", "偏慢"), band("normal", "", { from: 60 }), band("high", "偏快", { above: 100 })],
  },
  blood_sugar: {
    label: "血糖", unit: "mmol/L", ...decimal, min: 1, max: 35,
    bands: afterMealSugarBands,
    contextBands: { fasting: fastingSugarBands, after_meal: afterMealSugarBands, before_sleep: afterMealSugarBands, other: afterMealSugarBands },
  },
  temperature: {
    label: "体温", unit: "°C", ...decimal, min: 30, max: 45,
    bands: [band("low", "偏低"), band("normal", "", { from: 35.0 }), band("high", "发热", { from: 37.3 })],
  },
  oxygen_saturation: {
    label: "血氧", unit: "%", ...integer, min: 50, max: 100,
    bands: [band("low", "偏低"), band("normal", "", { from: 95 })],
  },
  weight: { label: "体重", unit: "kg", ...decimal, min: 0.5, max: 400, bands: null },
  height: { label: "身高", unit: "cm", ...decimal, min: 30, max: 250, bands: null },
};

/** The fields in table order. */
export const fieldOrder = Object.keys(measurementRules) as MeasurementField[];

/** Every measurement field empty: where a new reading starts. */
export function emptyMeasurements(): Record<MeasurementField, null> {
  return Object.fromEntries(fieldOrder.map((field) => [field, null])) as Record<MeasurementField, null>;
}

/** The bands a value of `field` taken in `context` is judged by; null for a field without bands. */
export function fieldBands(field: MeasurementField, context?: string): readonly Band[] | null {
  const rule = measurementRules[field];
  return rule.contextBands?.[context as ReadingContext] ?? rule.bands;
}

/** A kind of measurement as the pages show it; blood pressure is the systolic and diastolic fields together. */
export type MeasurementKind =
  | "blood_pressure"
  | "heart_rate"
  | "blood_sugar"
  | "weight"
  | "temperature"
  | "oxygen_saturation"
  | "height";

/** How a kind is charted. */
export interface ChartSettings {
  /** Whose bands shade the chart's background, and in which context; null for none. */
  shade: { field: MeasurementField; context?: ReadingContext } | null;
  /** Further limits drawn as dashed lines, with their meaning. */
  limits: readonly { value: number; label: string }[];
  /** The value range the chart always shows, so its bands are in view; null fits the data. */
  view: readonly [number, number] | null;
}

/** One context of a kind charted per context: its own series over the bands of that context. */
export interface ContextChart {
  context: ReadingContext;
  /** The series' name, on its chart and in the summary's table ("血糖（空腹）"). */
  label: string;
  /** The value range its chart always shows, so the context's bands are in view. */
  view: readonly [number, number];
}

export interface KindDescription {
  label: string;
  unit: string;
  /** The fields behind the kind, the main one first (a reading shows the kind when it has that one). */
  fields: readonly MeasurementField[];
  /** Null for a kind without a chart of its own. */
  chart: ChartSettings | null;
  /**
   * For a kind whose bands depend on the context it was taken in (blood
   * sugar): a series per context, in this order, each charted apart over its
   * own bands and given its own row in the summary's table.
   */
  byContext?: readonly ContextChart[];
}

const fieldKind = (field: MeasurementField, chart: ChartSettings | null): KindDescription => ({
  label: measurementRules[field].label,
  unit: measurementRules[field].unit,
  fields: [field],
  chart,
});

/** The kinds in the order of the chart's tabs. */
export const measurementKinds: Readonly<Record<MeasurementKind, KindDescription>> = {
  blood_pressure: {
    label: "血压",
    unit: measurementRules.systolic.unit,
    fields: ["systolic", "diastolic"],
    chart: {
      shade: { field: "systolic" },
      limits: [
        { value: 80, label: "舒张压 80" },
        { value: 90, label: "舒张压 90" },
      ],
      view: [60, 160],
    },
  },
  heart_rate: fieldKind("heart_rate", { shade: { field: "heart_rate" }, limits: [], view: [50, 110] }),
  blood_sugar: {
    ...fieldKind("blood_sugar", { shade: { field: "blood_sugar" }, limits: [], view: [3, 13] }),
    byContext: [
      { context: "fasting", label: "血糖（空腹）", view: [3, 9] },
      { context: "after_meal", label: "血糖（餐后）", view: [3, 13] },
      { context: "before_sleep", label: "血糖（睡前）", view: [3, 13] },
      { context: "other", label: "血糖（其他/未注明）", view: [3, 13] },
    ],
  },
  weight: fieldKind("weight", { shade: null, limits: [], view: null }),
  temperature: fieldKind("temperature", { shade: { field: "temperature" }, limits: [], view: [35.5, 38.5] }),
  oxygen_saturation: fieldKind("oxygen_saturation", { shade: { field: "oxygen_saturation" }, limits: [], view: [90, 100] }),
  height: fieldKind("height", null),
};

/** Every kind in table order. */
export const kindOrder = Object.keys(measurementKinds) as MeasurementKind[];

/** The kinds a vitals list row shows, in its order: the body first, then the readings of the day. */
export const rowOrder: readonly MeasurementKind[] = [
  "height",
  "weight",
  "blood_pressure",
  "heart_rate",
  "blood_sugar",
  "temperature",
  "oxygen_saturation",
];

/** The kinds the dashboard shows the latest value of, in its order. */
export const dashboardOrder: readonly MeasurementKind[] = [
  "blood_pressure",
  "heart_rate",
  "blood_sugar",
  "temperature",
  "oxygen_saturation",
  "weight",
  "height",
];

/** The kinds the visit summary covers (those with readings in its period), in its order. */
export const summaryOrder: readonly MeasurementKind[] = [
  "blood_pressure",
  "heart_rate",
  "blood_sugar",
  "temperature",
  "oxygen_saturation",
  "weight",
  "height",
];

/** A field's CSV column header: its label with the unit, "收缩压(mmHg)". */
export function csvColumn(field: MeasurementField): string {
  const rule = measurementRules[field];
  return `${rule.label}(${rule.unit})`;
}

/** A measured value of `vital`: present, finite and not zero (zero means "not measured" throughout the page). */
export function measured(value: number | null | undefined): value is number {
  return value !== null && value !== undefined && value !== 0 && Number.isFinite(value);
}

/** The value of `field` in `vital` when measured, else null. */
export function fieldValue(vital: Pick<VitalSign, MeasurementField>, field: MeasurementField): number | null {
  const value = vital[field];
  return measured(value) ? value : null;
}
