// What the lab panel editor edits and checks: a panel's rows as typed, the
// rows a template or a pasted report fills in, and what keeps a panel from
// being saved.
import { dateProblem } from "../../lib/input/checks";
import { readDate } from "../../lib/input/dates";
import { halfWidth } from "../../lib/input/typed";
import { findTest, labFlag, normalizedText, plainNumber, rangeOf, toCanonical } from "../../lib/labs";
import { todayLocal } from "../../lib/dates";
import type { LabCatalogue, LabPanel, LabResult, ParsedLabResult } from "../../types";

export function blankPanel(memberId: string): LabPanel {
  return { id: "", member_id: memberId, date: todayLocal(), title: "", hospital: "", record_id: "", results: [], created_at: "", updated_at: "" };
}

/** An empty row of `test`, in its canonical unit. */
export function blankRow(catalogue: LabCatalogue | null, test: string): LabResult {
  return { test, value: "", unit: findTest(catalogue, test)?.unit ?? "", range_text: "", flag: "" };
}

/** The rows of template `title`, each empty; the rows already typed stay when the template holds their test. */
export function templateRows(catalogue: LabCatalogue | null, title: string, typed: readonly LabResult[]): LabResult[] {
  const template = catalogue?.templates.find((t) => t.title === title);
  if (!template) return [...typed];
  const kept = typed.filter((row) => row.value !== "" && !template.tests.includes(row.test));
  return [...template.tests.map((test) => typed.find((row) => row.test === test && row.value !== "") ?? blankRow(catalogue, test)), ...kept];
}

/** A row with its flag worked out again from its value and its range (the printed one, else the default, in the test's own unit). */
export function reflagged(catalogue: LabCatalogue | null, row: LabResult): LabResult {
  const test = findTest(catalogue, row.test);
  if (row.range_text !== "" || !test || plainNumber(row.value) === null) {
    return { ...row, flag: labFlag(row.value, rangeOf(row, test)) };
  }
  // The default range is in the test's own unit: the value is brought to it first (no flag for a unit the catalogue does not list).
  const canonical = toCanonical(test, row.value, row.unit);
  return { ...row, flag: canonical === null ? "" : labFlag(String(canonical), test.range_text) };
}

/** The rows a person confirmed from a pasted report, as a panel's rows (their printed or computed flags kept). */
export function rowsFromParsed(parsed: readonly ParsedLabResult[]): LabResult[] {
  return parsed.map(({ test, value, unit, range_text, flag }) => ({ test, value, unit, range_text, flag }));
}

/** The labels a report prints its dates under, the sample's first: a panel's date is when the sample was taken. */
const reportDateLabels = [/采样|采集|送检|留样/, /检验|检测|化验/, /报告|审核/];
const labelledDate = /(采样|采集|送检|留样|检验|检测|化验|报告|审核)(?:日期|时间)\s*[:：]?\s*(\d{4}\s*[-/.年]\s*\d{1,2}\s*[-/.月]\s*\d{1,2}\s*[日号]?)/g;

/**
 * The date a pasted report names for its sample ("采样时间：2024-03-08 08:30",
 * "检验日期 2024年3月8日", full-width or not), the report's own date when it
 * names only that, as YYYY-MM-DD; null when it names none that is a real,
 * past date.
 */
export function pastedReportDate(text: string, now = new Date()): string | null {
  const found: { label: string; date: string }[] = [];
  for (const match of halfWidth(text).matchAll(labelledDate)) {
    const read = readDate(match[2].replace(/\s+/g, ""));
    if (read.ok && read.value !== null && dateProblem(read.value, now) === undefined) {
      found.push({ label: match[1], date: read.value });
    }
  }
  for (const label of reportDateLabels) {
    const hit = found.find((f) => label.test(f.label));
    if (hit) return hit.date;
  }
  return null;
}

/** The title of the smallest template holding every one of `tests`, or "化验单". */
export function guessedTitle(catalogue: LabCatalogue | null, tests: readonly string[]): string {
  const fitting = (catalogue?.templates ?? []).filter((t) => tests.length > 0 && tests.every((key) => t.tests.includes(key)));
  fitting.sort((a, b) => a.tests.length - b.tests.length);
  return fitting[0]?.title ?? "化验单";
}

/** The panel as saved: rows without a value dropped, names trimmed, values and ranges in half-width form (as parse_lab_text gives them). */
export function panelToSave(panel: LabPanel): LabPanel {
  return {
    ...panel,
    title: panel.title.trim(),
    hospital: panel.hospital.trim(),
    results: panel.results.filter((row) => row.value.trim() !== "" && row.test.trim() !== "").map((row) => ({ ...row, test: row.test.trim(), value: normalizedText(row.value), range_text: normalizedText(row.range_text) })),
  };
}

export type PanelProblems = Partial<Record<"title" | "date" | "results", string>>;

/** What keeps `panel` from being saved at `now`; empty when nothing does. */
export function panelProblems(panel: LabPanel, now = new Date()): PanelProblems {
  const problems: PanelProblems = {};
  if (panel.title.trim() === "") problems.title = "请填写化验单名称，如 血脂四项";
  const date = dateProblem(panel.date, now);
  if (date) problems.date = date;
  if (panelToSave(panel).results.length === 0) problems.results = "请至少填写一项结果";
  return problems;
}
