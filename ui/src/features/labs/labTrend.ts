// A lab test's history as a chart of the trends: its values in the test's
// canonical unit over time, shaded by the range of its latest report.
import type { Band } from "../../lib/measurementKinds";
import type { Flag } from "../../components/trends/bands";
import type { ChartPoints, ChartDescription } from "../../components/trends/series";
import { findTest, flagMarks, flagWords, historyOf, rangeBounds, rangeOf, testLabel, toCanonical, unitKey, type RangeBounds } from "../../lib/labs";
import type { LabCatalogue, LabFlag, LabPanel } from "../../types";

export interface LabTrend {
  chart: ChartDescription<"lab">;
  data: ChartPoints;
  /**
   * The range the band shows, as printed on the latest report with one (with
   * that report's unit when it is not the chart's), else the catalogue's
   * default; "" for none.
   */
  rangeText: string;
  /** Results that could not be charted: not numbers, or in a unit the catalogue cannot convert. */
  leftOut: number;
}

const flagOf: Record<LabFlag, Flag> = {
  "": { tone: "normal", word: "" },
  high: { tone: "high", word: `${flagWords.high} ${flagMarks.high}` },
  low: { tone: "low", word: `${flagWords.low} ${flagMarks.low}` },
};

/** The bands of a range, from the lowest up (see Band): below it low, within normal, above it high. */
export function rangeBands(bounds: RangeBounds): Band[] {
  const bands: Band[] = [];
  if (bounds.low !== null) {
    bands.push({ tone: "low", word: flagWords.low });
    bands.push(bounds.lowWithin ? { from: bounds.low, tone: "normal", word: "" } : { above: bounds.low, tone: "normal", word: "" });
  } else {
    bands.push({ tone: "normal", word: "" });
  }
  if (bounds.high !== null) {
    bands.push(bounds.highWithin ? { above: bounds.high, tone: "high", word: flagWords.high } : { from: bounds.high, tone: "high", word: flagWords.high });
  }
  return bands;
}

/** Noon of a date, in Unix seconds of local time (the chart's time axis). */
function noonSeconds(date: string): number {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(y, m - 1, d, 12, 0).getTime() / 1000;
}

/**
 * The chart of test `key` from a member's `panels`: every result that reads
 * as a number in the canonical unit, oldest first, flagged as stored; its
 * band the latest printed range (converted from that report's unit), else
 * the catalogue's default range.
 */
export function labTrend(catalogue: LabCatalogue | null, panels: readonly LabPanel[], key: string): LabTrend {
  const test = findTest(catalogue, key);
  const history = historyOf(panels, key);
  const latestUnit = history.find((h) => h.result.unit !== "")?.result.unit ?? "";
  const unit = test?.unit ?? latestUnit;
  const points = history
    .map((h) => ({ ...h, value: toCanonical(test, h.result.value, h.result.unit) }))
    .filter((h) => h.value !== null)
    .reverse();

  const printed = history.find((h) => h.result.range_text !== "" && rangeBounds(h.result.range_text) !== null);
  let bounds: RangeBounds | null = null;
  let rangeText = "";
  if (printed) {
    const parsed = rangeBounds(printed.result.range_text)!;
    const scale = toCanonical(test, "1", printed.result.unit) ?? 1;
    bounds = {
      ...parsed,
      low: parsed.low === null ? null : parsed.low * scale,
      high: parsed.high === null ? null : parsed.high * scale,
    };
    const printedUnit = printed.result.unit;
    rangeText = printedUnit !== "" && unitKey(printedUnit) !== unitKey(unit) ? `${printed.result.range_text} ${printedUnit}` : printed.result.range_text;
  } else if (test && rangeBounds(test.range_text)) {
    bounds = rangeBounds(test.range_text);
    rangeText = test.range_text;
  }
  const view: [number, number] | null = bounds ? [bounds.low ?? 0, bounds.high ?? (bounds.low ?? 0) * 2] : null;

  const label = testLabel(catalogue, key);
  return {
    chart: {
      kind: "lab",
      label,
      unit,
      lines: [{ label, value: () => null }],
      shade: bounds ? rangeBands(bounds) : null,
      limits: [],
      view,
    },
    data: {
      readings: points.map((p) => ({
        date: p.panel.date,
        notes: `${p.result.value} ${p.result.unit}`.trim() + `（参考 ${rangeOf(p.result, test) || "—"}）· ${p.panel.title}`,
      })),
      xs: points.map((p) => noonSeconds(p.panel.date)),
      lines: [points.map((p) => p.value)],
      flags: points.map((p) => flagOf[p.result.flag]),
    },
    rangeText,
    leftOut: history.length - points.length,
  };
}
