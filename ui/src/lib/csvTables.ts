// The rows of the two CSV exports: a member's measurements and records,
// with units in the headers and dates as YYYY-MM-DD.
import type { CsvCell } from "./csv";
import { toCsv } from "./csv";
import type { MedicalRecord, VitalSign } from "../types";
import { recordTypeLabel } from "../features/records/recordTypes";
import { contextLabels, type Reading } from "../features/trends/reading";

export const vitalsCsvHeader = [
  "日期",
  "时间",
  "收缩压(mmHg)",
  "舒张压(mmHg)",
  "心率(次/分)",
  "血糖(mmol/L)",
  "测量情境",
  "体温(°C)",
  "血氧(%)",
  "体重(kg)",
  "身高(cm)",
  "备注",
] as const;

/** A measured value as a cell; zero means "not measured" on every page, so it is left empty too. */
const num = (value: number | null | undefined): CsvCell => (value === null || value === undefined || value === 0 ? null : value);

/** The measurements as CSV, in the order given. */
export function vitalsCsv(vitals: readonly (VitalSign | Reading)[]): string {
  const rows = vitals.map((v: Reading): CsvCell[] => [
    v.date,
    v.time ?? "",
    num(v.systolic),
    num(v.diastolic),
    num(v.heart_rate),
    num(v.blood_sugar),
    contextLabels[v.context ?? ""] ?? "",
    num(v.temperature),
    num(v.oxygen_saturation),
    num(v.weight),
    num(v.height),
    v.notes,
  ]);
  return toCsv(vitalsCsvHeader, rows);
}

export const recordsCsvHeader = ["日期", "类型", "标题", "医院", "医生", "内容"] as const;

/** The records as CSV, in the order given. */
export function recordsCsv(records: readonly MedicalRecord[]): string {
  return toCsv(
    recordsCsvHeader,
    records.map((r) => [r.date, recordTypeLabel(r.record_type), r.title, r.hospital, r.doctor, r.content]),
  );
}

/** A file name for an export: what it is, whose, and today's date ("体征记录-李国强-2026-12-16.csv"). */
export function csvFileName(what: string, memberName: string, today: string): string {
  const name = memberName.replace(/[/\\:*?"<>|\s]+/g, "_");
  return `${what}-${name}-${today}.csv`;
}
