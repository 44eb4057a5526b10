import type { MedicalRecord, RecordType } from "../types";

/**
 * The four record types with their labels, in the order offered. Each type's
 * colour is a theme variable (--type-checkup…), picked by the data-type
 * attribute of the element drawn in it.
 */
export const recordTypes = [
  { value: "checkup", label: "体检报告" },
  { value: "allergy", label: "过敏记录" },
  { value: "medication", label: "常用药" },
  { value: "vaccine", label: "疫苗接种" },
] as const satisfies readonly { value: RecordType; label: string }[];

/** The filter buttons: "全部" (every type) first, then the four types. */
export const recordFilters: readonly { value: string; label: string }[] = [
  { value: "", label: "全部" },
  ...recordTypes,
];

/** What a type outside the four (an older file's or another app's, e.g. "outpatient") is shown as. */
export const otherRecordTypeLabel = "其他";

/** The label of a record type; a type outside the four shows as 其他. */
export function recordTypeLabel(type: string): string {
  return recordTypes.find((entry) => entry.value === type)?.label ?? otherRecordTypeLabel;
}

/**
 * The types the editor offers for a record of type `current`: the four, and
 * when `current` is none of them, `current` itself shown as 其他 (last), so
 * the field shows what the record is and saving keeps its stored type.
 */
export function recordTypeOptions(current: string): readonly { value: string; label: string }[] {
  if (recordTypes.some((entry) => entry.value === current)) return recordTypes;
  return [...recordTypes, { value: current, label: otherRecordTypeLabel }];
}

/** A row's second line: the date, then "· hospital" and "· doctor" when not empty. */
export function recordSecondLine(record: Pick<MedicalRecord, "date" | "hospital" | "doctor">): string {
  const parts = [record.date];
  if (record.hospital !== "") parts.push(`· ${record.hospital}`);
  if (record.doctor !== "") parts.push(`· ${record.doctor}`);
  return parts.join(" ");
}
