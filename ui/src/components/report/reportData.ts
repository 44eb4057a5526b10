// What the printed summary and the emergency card say about one member,
// worked out from the member, their records and their measurements.
import type { FamilyMember, MedicalRecord } from "../../types";
import { genders, relationshipLabel } from "../../lib/memberLabels";
import { fieldFlag, isFlagged } from "../trends/bands";
import type { Reading } from "../trends/reading";
import { chartData, chartParts, chartDescription, lineStats, rounded, type ChartData, type ChartDescription, type LineStats } from "../trends/series";
import {
  contextGroup,
  fieldValue,
  measurementKinds,
  measurementRules,
  summaryOrder,
  type MeasurementField,
  type MeasurementKind,
} from "../../lib/measurementKinds";

/** A member as the summary reads it (the fields for doctors and emergencies may be absent). */
export type Profile = FamilyMember;

/** Full years from `birth` to `today` (both YYYY-MM-DD); null when the birth date is missing or later. */
export function ageOn(birth: string, today: string): number | null {
  if (!/^\d{4}-\d\d-\d\d$/.test(birth) || birth > today) return null;
  const years = Number(today.slice(0, 4)) - Number(birth.slice(0, 4));
  return today.slice(5) >= birth.slice(5) ? years : years - 1;
}

/** "A型 Rh阳性", "O型", "Rh阴性" (type unknown) or "不详". */
export function bloodTypeText(member: Profile): string {
  const type = member.blood_type ? `${member.blood_type}型` : "";
  const rh = member.rh_factor === "positive" ? "Rh阳性" : member.rh_factor === "negative" ? "Rh阴性" : "";
  return [type, rh].filter(Boolean).join(" ") || "不详";
}

export function genderText(gender: string): string {
  return genders.find((g) => g.value === gender)?.label ?? "";
}

/** The emergency contact in one line ("王芳（女儿） 138…"), or "" when none is given. */
export function emergencyContactText(member: Profile): string {
  const name = member.emergency_contact_name ?? "";
  const relation = member.emergency_contact_relationship ?? "";
  const phone = member.emergency_contact_phone ?? "";
  const who = relation ? `${name}（${relation}）` : name;
  return [who, phone].filter(Boolean).join(" ");
}

/** Newest first by date, then by last change. */
function newestFirst(records: readonly MedicalRecord[]): MedicalRecord[] {
  return [...records].sort((a, b) => b.date.localeCompare(a.date) || b.updated_at.localeCompare(a.updated_at));
}

export interface MeasurementRow {
  kind: MeasurementKind;
  field: MeasurementField;
  label: string;
  unit: string;
  stats: LineStats;
  /** Readings of the period whose value is out of range; null for a field without bands (weight, height). */
  outOfRange: number | null;
}

/** A value with the date it was measured. */
export interface DatedValue {
  value: number;
  date: string;
}

/** The latest weight and height of a child, for dosing; each null when never measured. */
export interface Growth {
  weight: DatedValue | null;
  height: DatedValue | null;
}

export interface ReportData {
  member: Profile;
  age: number | null;
  relationship: string;
  bloodType: string;
  emergencyContact: string;
  allergies: MedicalRecord[];
  medications: MedicalRecord[];
  latestCheckup: MedicalRecord | null;
  vaccinations: MedicalRecord[];
  /**
   * The measurement table of the period: a row per field measured in it, in
   * the summary's order of kinds (systolic and diastolic apart, blood sugar
   * a row per context); a field without readings in the period has none.
   */
  measurements: MeasurementRow[];
  /** For a child, the latest weight and height up to the summary's date (whatever the period); null for an adult. */
  growth: Growth | null;
}

/** Under 18 on the summary's date by the birth date; without a birth date, a member entered as a child (子女). */
export function isChild(member: Profile, today: string): boolean {
  const age = ageOn(member.birth_date, today);
  return age === null ? member.relationship === "child" : age < 18;
}

/** The newest measured value of `field` in `readings` (by date, then time). */
function latestValue(readings: readonly Reading[], field: MeasurementField): DatedValue | null {
  let latest: Reading | null = null;
  for (const r of readings) {
    if (fieldValue(r, field) === null) continue;
    if (!latest || r.date > latest.date || (r.date === latest.date && (r.time ?? "") > (latest.time ?? ""))) latest = r;
  }
  return latest ? { value: latest[field]!, date: latest.date } : null;
}

/** The rows of `kind` over `period`: one per field, or per context for a kind charted per context; only those with readings. */
function kindRows(kind: MeasurementKind, period: readonly Reading[]): MeasurementRow[] {
  const { fields, byContext } = measurementKinds[kind];
  const series = byContext
    ? byContext.map((part) => ({ field: fields[0], label: part.label, taken: (r: Reading) => contextGroup(r.context) === part.context }))
    : fields.map((field) => ({ field, label: measurementRules[field].label, taken: () => true }));
  return series.flatMap(({ field, label, taken }) => {
    const chosen = period.filter(taken);
    const stats = lineStats(chosen.map((r) => fieldValue(r, field)));
    if (!stats) return [];
    const banded = measurementRules[field].bands !== null;
    const outOfRange = banded ? chosen.filter((r) => isFlagged(fieldFlag(field, r[field], r.context))).length : null;
    return [{ kind, field, label, unit: measurementRules[field].unit, stats, outOfRange }];
  });
}

/**
 * The summary of `member` with `records` (any order) and the `readings`
 * dated on or after `start` (already chosen by the caller's period).
 */
export function reportData(member: Profile, records: readonly MedicalRecord[], readings: readonly Reading[], today: string, start: string): ReportData {
  const ofType = (type: string) => newestFirst(records.filter((r) => r.record_type === type));
  const upToToday = readings.filter((r) => r.date <= today);
  const period = upToToday.filter((r) => r.date >= start);
  return {
    member,
    age: ageOn(member.birth_date, today),
    relationship: relationshipLabel(member.relationship),
    bloodType: bloodTypeText(member),
    emergencyContact: emergencyContactText(member),
    allergies: ofType("allergy"),
    medications: ofType("medication"),
    latestCheckup: ofType("checkup")[0] ?? null,
    vaccinations: ofType("vaccine"),
    measurements: summaryOrder.flatMap((kind) => kindRows(kind, period)),
    growth: isChild(member, today)
      ? { weight: latestValue(upToToday, "weight"), height: latestValue(upToToday, "height") }
      : null,
  };
}

/** The charts of the period: each charted kind with readings in it (blood sugar a chart per context), in the summary's order. */
export function summaryCharts(readings: readonly Reading[], today: string, start: string): { chart: ChartDescription; data: ChartData }[] {
  const upToToday = readings.filter((r) => r.date <= today);
  return summaryOrder.flatMap((kind) => {
    if (kind === "height" || !measurementKinds[kind].chart) return [];
    return chartParts(chartDescription(kind))
      .map((chart) => ({ chart, data: chartData(upToToday, chart, start) }))
      .filter(({ data }) => data.xs.length > 0);
  });
}

/** The period's mean blood pressure ("128/82"), or "" without readings. */
export function meanBloodPressure(data: ReportData): string {
  const mean = (field: MeasurementField) => data.measurements.find((row) => row.field === field)?.stats.mean;
  const systolic = mean("systolic");
  if (systolic === undefined) return "";
  const diastolic = mean("diastolic");
  return `${Math.round(systolic)}/${diastolic === undefined ? "" : Math.round(diastolic)}`;
}

/** A figure of the measurement table: one decimal, "—" when there is none. */
export function figure(value: number | undefined): string {
  return value === undefined ? "—" : rounded(value);
}
