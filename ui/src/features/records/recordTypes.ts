import type { MedicalRecord } from "../../types";

/** The four record types with their labels and colours, in the order offered. */
export const recordTypes = [
  { value: "checkup", label: "体检报告", color: "#45b7d1" },
  { value: "allergy", label: "过敏记录", color: "#f9ca24" },
  { value: "medication", label: "常用药", color: "#6c5ce7" },
  { value: "vaccine", label: "疫苗接种", color: "#00b894" },
] as const;

/** The filter buttons: "全部" (every type) first, then the four types. */
export const recordFilters: readonly { value: string; label: string }[] = [
  { value: "", label: "全部" },
  ...recordTypes,
];

/** How a record type is drawn; a type outside the four shows its raw text in "#999". */
export function recordTypeStyle(type: string): { label: string; color: string } {
  const known = recordTypes.find((entry) => entry.value === type);
  return known ? { label: known.label, color: known.color } : { label: type, color: "#999" };
}

/** The badge background: the type's colour with the alpha digits "20" appended. */
export function badgeBackground(color: string): string {
  return `${color}20`;
}

/** A row's second line: the date, then "· hospital" and "· doctor" when not empty. */
export function recordSecondLine(record: Pick<MedicalRecord, "date" | "hospital" | "doctor">): string {
  const parts = [record.date];
  if (record.hospital !== "") parts.push(`· ${record.hospital}`);
  if (record.doctor !== "") parts.push(`· ${record.doctor}`);
  return parts.join(" ");
}
