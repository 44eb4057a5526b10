import { describe, expect, it } from "vitest";
import type uPlot from "uplot";
import { chartOptions } from "./TrendChart";
import { chartData, chartDescription, type ChartKind } from "./series";
import type { ChartColours } from "./chartColours";
import { vital } from "../../testing/fake-core";

const DAY = 86400;
const colours: ChartColours = {
  lines: ["#000", "#111"], normal: "", elevated: "", high: "", axis: "", grid: "", flag: "", limit: "", background: "",
};

/** The time axis's range as the chart's options give it, asked with the min and max uPlot passes. */
function xRange(kind: ChartKind, dates: string[], offered: (first: number) => [number, number]): [number, number] {
  const readings = dates.map((date, i) => ({ ...vital({ id: `r${i}`, date, weight: 60, height: 170, systolic: 120, diastolic: 80 }), time: "08:00" }));
  const data = chartData(readings, kind, "");
  const options = chartOptions(chartDescription(kind), data, colours, 600, 150, () => {});
  const range = options.scales!.x.range as (u: uPlot, min: number, max: number, scale: string) => [number, number];
  const [min, max] = offered(data.xs[0]);
  return range({} as uPlot, min, max, "x");
}

describe("the chart's time axis", () => {
  // uPlot offers a lone point a range of 86,400,000 seconds (some 2.7 years); the axis keeps to the readings.
  it.each<[ChartKind, string[], number]>([
    ["weight", ["2026-12-31"], 6 * DAY],
    ["blood_pressure", ["2026-12-31"], 6 * DAY],
    ["weight", ["2026-12-01", "2026-12-31"], 30 * DAY],
  ])("%s on %j spans %d seconds", (kind, dates, span) => {
    const [lo, hi] = xRange(kind, dates, (first) => [first, first + 86400000]);
    expect(hi - lo).toBe(span);
  });
});
