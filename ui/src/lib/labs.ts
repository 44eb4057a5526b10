// Lab results as the page reads them: the catalogue's names and units, a
// printed range read as numbers, the flag a value earns, and values brought
// to a test's canonical unit for trends (the value as printed stays in the panel).
import type { LabCatalogue, LabFlag, LabPanel, LabResult, LabTest } from "../types";

/** Full-width letters, digits and signs as ASCII, the micro sign as μ, dashes between numbers as "-". */
export function normalizedText(text: string): string {
  return text
    .replace(/[\uFF01-\uFF5E]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0))
    .replace(/\u3000/g, " ")
    .replace(/\u00B5/g, "μ")
    .replace(/[\u2014\u2013\u2212\u2015\u301C]/g, "-")
    .replace(/(\d)\s*(?:-+|~|至)\s*(\d)/g, "$1-$2")
    .trim();
}

/** The number a text is exactly ("5.8", "６．５"), or null ("<0.5", "阴性", ""). */
export function plainNumber(text: string): number | null {
  const t = normalizedText(text);
  return /^\d+(\.\d+)?$/.test(t) ? Number(t) : null;
}

/** A printed range as bounds: "3.5-9.5" both within, "<5.2" (5.2 is above), "≤5.2", ">1.0" (1.0 is below), "≥90". */
export interface RangeBounds {
  low: number | null;
  lowWithin: boolean;
  high: number | null;
  highWithin: boolean;
}

export function rangeBounds(rangeText: string): RangeBounds | null {
  let t = normalizedText(rangeText);
  if (/^[([].*[)\]]$/.test(t)) t = t.slice(1, -1).trim();
  const one = /^(<=|>=|≤|≥|<|>)\s*(\d+(?:\.\d+)?)$/.exec(t);
  if (one) {
    const value = Number(one[2]);
    const op = one[1];
    if (op.startsWith("<") || op === "≤") return { low: null, lowWithin: true, high: value, highWithin: op !== "<" };
    return { low: value, lowWithin: op !== ">", high: null, highWithin: true };
  }
  const both = /^(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?)$/.exec(t);
  if (both) return { low: Number(both[1]), lowWithin: true, high: Number(both[2]), highWithin: true };
  return null;
}

const negativeWords = new Set(["阴性", "-", "阴性(-)", "(-)"]);
const positiveWords = new Set(["阳性", "弱阳性", "+", "++", "+++", "++++", "1+", "2+", "3+", "4+", "阳性(+)", "(+)", "(++)", "(+++)"]);

/**
 * The flag of a value printed with a comparator ("<2.8", "≤2.8", ">1000",
 * "≥1000"): one only when every value it allows is outside `bounds`; null
 * when `value` is not such a text.
 */
function censoredFlag(value: string, bounds: RangeBounds): LabFlag | null {
  const censored = /^(<=|>=|≤|≥|<|>)\s*(\d+(?:\.\d+)?)$/.exec(value);
  if (!censored) return null;
  const bound = Number(censored[2]);
  const op = censored[1];
  const inclusive = op.length === 2 || op === "≤" || op === "≥";
  if (op.startsWith("<") || op === "≤") {
    const { low, lowWithin } = bounds;
    return low !== null && (bound < low || (bound === low && (!inclusive || !lowWithin))) ? "low" : "";
  }
  const { high, highWithin } = bounds;
  return high !== null && (bound > high || (bound === high && (!inclusive || !highWithin))) ? "high" : "";
}

/**
 * The flag `value` earns against `rangeText`, as the core computes it: above
 * or below the bounds; a value printed with a comparator only when all it
 * allows is outside ("<2.8" against 3.9-6.1 is low); a positive result
 * against a negative range is high; "" within, or when either text cannot
 * be read.
 */
export function labFlag(value: string, rangeText: string): LabFlag {
  let range = normalizedText(rangeText);
  if (/^[([].*[)\]]$/.test(range)) range = range.slice(1, -1).trim();
  const v = normalizedText(value);
  if (negativeWords.has(range)) return positiveWords.has(v) ? "high" : "";
  const number = plainNumber(v);
  const bounds = rangeBounds(range);
  if (bounds === null) return "";
  if (number === null) return censoredFlag(v, bounds) ?? "";
  if (bounds.high !== null && (number > bounds.high || (!bounds.highWithin && number === bounds.high))) return "high";
  if (bounds.low !== null && (number < bounds.low || (!bounds.lowWithin && number === bounds.low))) return "low";
  return "";
}

export const flagMarks: Record<LabFlag, string> = { "": "", high: "↑", low: "↓" };
export const flagWords: Record<LabFlag, string> = { "": "", high: "偏高", low: "偏低" };

/** A unit as compared: case, spaces, the multiplication sign and "u" for μ do not matter ("×10^9/L" = "10^9/l"). */
export function unitKey(unit: string): string {
  return normalizedText(unit)
    .toLowerCase()
    .replace(/\s+/g, "")
    .replace(/^[×x*]/, "")
    .replace(/^10\*(\d)/, "10^$1")
    .replace(/^10e(\d)/, "10^$1")
    .replace(/^u(?=[a-z])/, "μ");
}

/** The group a test the family adds may go under besides the catalogue's own. */
export const OTHER_GROUP = "其他";

/** The catalogue's groups, then "其他" when a test (one the family added) is under it. */
export function catalogueGroups(catalogue: LabCatalogue | null): string[] {
  if (!catalogue) return [];
  const groups = [...catalogue.groups];
  if (!groups.includes(OTHER_GROUP) && catalogue.tests.some((test) => test.group === OTHER_GROUP)) groups.push(OTHER_GROUP);
  return groups;
}

export function findTest(catalogue: LabCatalogue | null, key: string): LabTest | undefined {
  return catalogue?.tests.find((test) => test.key === key);
}

/** "总胆固醇 TC" for a catalogue test (a test the family added without an abbreviation: its name), the person's own name otherwise. */
export function testLabel(catalogue: LabCatalogue | null, key: string): string {
  const test = findTest(catalogue, key);
  return test ? `${test.name} ${test.abbreviation}`.trim() : key;
}

/**
 * `value` printed in `unit` as a number in the test's canonical unit: the
 * same number for the canonical unit (or no unit given), converted by the
 * catalogue's factor for another unit it lists; null for a unit it does not
 * list, or a value that is not a number.
 */
export function toCanonical(test: LabTest | undefined, value: string, unit: string): number | null {
  const number = plainNumber(value);
  if (number === null) return null;
  if (!test) return number;
  const key = unitKey(unit);
  if (key === "" || key === unitKey(test.unit)) return number;
  const other = test.units.find((u) => unitKey(u.unit) === key);
  if (!other || other.amount == null || other.canonical_amount == null) return null;
  return (number * other.canonical_amount) / other.amount;
}

/** One result of a member's panel with its panel's date, for trends and tables. */
export interface DatedResult {
  result: LabResult;
  panel: LabPanel;
}

/** Every result of `test` in `panels`, newest first (by date, then the panel's creation). */
export function historyOf(panels: readonly LabPanel[], test: string): DatedResult[] {
  return panels
    .flatMap((panel) => panel.results.filter((r) => r.test === test).map((result) => ({ result, panel })))
    .sort((a, b) => b.panel.date.localeCompare(a.panel.date) || b.panel.created_at.localeCompare(a.panel.created_at));
}

/** The range a result is judged by: the one printed on its report, else the catalogue's default. */
export function rangeOf(result: LabResult, test: LabTest | undefined): string {
  return result.range_text !== "" ? result.range_text : (test?.range_text ?? "");
}

/** The tests that have results in `panels`, in the catalogue's order, then the person's own names. */
export function testsWithResults(catalogue: LabCatalogue | null, panels: readonly LabPanel[]): string[] {
  const seen = new Set(panels.flatMap((p) => p.results.map((r) => r.test)));
  const known = (catalogue?.tests ?? []).map((t) => t.key).filter((key) => seen.has(key));
  const own = [...seen].filter((key) => !known.includes(key)).sort();
  return [...known, ...own];
}

/** A result as the doctor summary lists it. */
export interface LabLine {
  date: string;
  panelTitle: string;
  label: string;
  value: string;
  unit: string;
  /** The range printed on the report, else the catalogue's default ("" for none). */
  range: string;
  flag: LabFlag;
}

/**
 * The lab results of a summary's period (dated from `start` to `today`):
 * every result, newest panel first and in its panel's order, and for each
 * test flagged in the period its latest flagged result.
 */
export function periodLabs(
  panels: readonly LabPanel[],
  catalogue: LabCatalogue | null,
  start: string,
  today: string,
): { abnormal: LabLine[]; lines: (LabLine & { test: string })[] } {
  const inPeriod = panels
    .filter((p) => p.date >= start && p.date <= today)
    .sort((a, b) => b.date.localeCompare(a.date) || b.created_at.localeCompare(a.created_at));
  const lines = inPeriod.flatMap((panel) =>
    panel.results.map((result): LabLine & { test: string } => {
      const test = findTest(catalogue, result.test);
      return {
        test: result.test,
        date: panel.date,
        panelTitle: panel.title,
        label: testLabel(catalogue, result.test),
        value: result.value,
        unit: result.unit,
        range: rangeOf(result, test),
        flag: result.flag,
      };
    }),
  );
  const abnormal = new Map<string, LabLine>();
  for (const line of lines) {
    if (line.flag !== "" && !abnormal.has(line.test)) abnormal.set(line.test, line);
  }
  return { abnormal: [...abnormal.values()], lines };
}
