import type { Gender, Relationship } from "../types";

/** Gender values with their labels, in the order the editor offers them. */
export const genders = [
  { value: "male", label: "男" },
  { value: "female", label: "女" },
] as const satisfies readonly { value: Gender; label: string }[];

/** Relationship values with their labels, in the order the editor offers them. */
export const relationships = [
  { value: "self", label: "本人" },
  { value: "spouse", label: "配偶" },
  { value: "child", label: "子女" },
  { value: "parent", label: "父母" },
  { value: "other", label: "其他" },
] as const satisfies readonly { value: Relationship; label: string }[];

/** The avatar of a member: "👨" for "male", "👩" for anything else. */
export function avatarOf(gender: string): string {
  return gender === "male" ? "👨" : "👩";
}

/** The label of a relationship value; empty for a value outside the table. */
export function relationshipLabel(value: string): string {
  return relationships.find((entry) => entry.value === value)?.label ?? "";
}
