// Number fields: the typed text read as the number sent to the core.
import { halfWidth, readOk, readProblem, type Read } from "./typed";

export type NumberKind = "decimal" | "integer";

const decimalPattern = /^[+-]?(\d+\.?\d*|\.\d+)$/;

/**
 * The number typed in a field of `kind`, or null when the field is empty.
 * Full-width digits and points read as their half-width forms. An integer
 * field keeps the whole part of a decimal ("120.7" is 120). Anything that
 * is not one plain number ("12abc", "1,5", "1e2") is refused rather than
 * read in part.
 */
export function readNumber(text: string, kind: NumberKind): Read<number | null> {
  const plain = halfWidth(text);
  if (plain === "") return readOk(null);
  if (!decimalPattern.test(plain)) return readProblem("请输入数字");
  const value = Number(plain);
  // "-0.5" in an integer field is 0, not -0.
  return readOk(kind === "integer" ? Math.trunc(value) || 0 : value);
}
