// What the printed summary and the emergency card say about one member,
// worked out from the member, their records and their measurements.
import type { FamilyMember, MedicalRecord } from "../../types";
import { genders, relationshipLabel } from "../../lib/memberLabels";
import { fieldFlag, isFlagged } from "../trends/bands";
import type { Reading } from "../trends/reading";
import { lineStats, rounded, type ChartKind, type LineStats } from "../trends/series";
import { fieldValue, measurementKinds, measurementRules } from "../../lib/measurementKinds";

/** The kinds the summary charts and counts, in its order. */
export const summaryKinds: readonly ChartKind[] = ["blood_pressure", "heart_rate", "blood_sugar"];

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
  label: string;
  unit: string;
  stats: LineStats | null;
  /** Readings of the period whose measurement is out of range. */
  outOfRange: number;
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
  /** The measurement table of the period: a row per field of the summary's kinds (systolic, diastolic, heart rate, blood sugar). */
  measurements: MeasurementRow[];
}

/**
 * The summary of `member` with `records` (any order) and the `readings`
 * dated on or after `start` (already chosen by the caller's period).
 */
export function reportData(member: Profile, records: readonly MedicalRecord[], readings: readonly Reading[], today: string, start: string): ReportData {
  const ofType = (type: string) => newestFirst(records.filter((r) => r.record_type === type));
  const period = readings.filter((r) => r.date >= start && r.date <= today);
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
    measurements: summaryKinds
      .flatMap((kind) => measurementKinds[kind].fields)
      .map((field) => ({
        label: measurementRules[field].label,
        unit: measurementRules[field].unit,
        stats: lineStats(period.map((r) => fieldValue(r, field))),
        outOfRange: period.filter((r) => isFlagged(fieldFlag(field, r[field], r.context))).length,
      })),
  };
}

/** The period's mean blood pressure ("128/82"), or "" without readings. */
export function meanBloodPressure(data: ReportData): string {
  const [systolic, diastolic] = data.measurements;
  if (!systolic.stats) return "";
  return `${Math.round(systolic.stats.mean)}/${diastolic.stats ? Math.round(diastolic.stats.mean) : ""}`;
}

/** A figure of the measurement table: one decimal, "—" when there is none. */
export function figure(value: number | undefined): string {
  return value === undefined ? "—" : rounded(value);
}
