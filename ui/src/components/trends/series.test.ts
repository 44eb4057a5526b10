import { describe, expect, it } from "vitest";
import { bmi, chartData, daysBefore, lineStats, periodStart } from "./series";
import { chartSummary } from "./summaryText";
import { chartSpec } from "./series";
import { latestItems } from "./latest";
import { vital } from "../../testing/fake-core";
import type { Reading } from "./reading";

const r = (id: string, date: string, fields: Partial<Reading> = {}): Reading => ({ ...vital({ id, date }), ...fields });

describe("periods", () => {
  it.each([
    ["2026-12-16", 7, "2026-12-10"],
    ["2026-03-01", 1, "2026-03-01"],
    ["2026-03-01", 30, "2026-01-31"],
    ["2024-03-01", 365, "2023-03-03"],
  ])("%s, %d days back from and including it, starts %s", (today, days, start) => {
    expect(periodStart(today, days)).toBe(start);
  });
  it("all time has no start", () => expect(periodStart("2026-12-16", null)).toBe(""));
  it("crosses a year", () => expect(daysBefore("2027-01-02", 3)).toBe("2026-12-30"));
});

describe("chart data", () => {
  it("keeps the period's readings that have the kind's value, oldest first, timed ones in time order", () => {
    const readings = [
      r("a", "2026-12-15", { systolic: 150, diastolic: 95, time: "20:00" }),
      r("b", "2026-12-15", { systolic: 118, diastolic: 76, time: "07:30" }),
      r("c", "2026-12-14", { heart_rate: 70 }),
      r("d", "2026-12-01", { systolic: 130 }),
      r("e", "2026-11-01", { systolic: 125 }),
    ];
    const data = chartData(readings, "blood_pressure", "2026-11-17");
    expect(data.readings.map((x) => x.id)).toEqual(["d", "b", "a"]);
    expect(data.lines).toEqual([
      [130, 118, 150],
      [null, 76, 95],
    ]);
    expect(data.flags.map((f) => f?.tone)).toEqual(["elevated", "normal", "high"]);
    expect(data.xs[1]).toBeLessThan(data.xs[2]);
  });

  it("weight gains BMI from the nearest earlier height, or the first height when none came before", () => {
    const readings = [
      r("w3", "2026-03-01", { weight: 64 }),
      r("h2", "2026-02-01", { height: 160 }),
      r("w1", "2026-01-01", { weight: 70 }),
      r("h1", "2026-01-15", { height: 200 }),
    ];
    const data = chartData(readings, "weight", "");
    expect(data.lines[0]).toEqual([70, 64]);
    expect(data.lines[1]).toEqual([17.5, 25]);
    expect(bmi(65, 170)).toBe(22.5);
    expect(chartData([r("w", "2026-01-01", { weight: 70 })], "weight", "").lines).toHaveLength(1);
  });

  it("figures of a line and the text alternative", () => {
    expect(lineStats([null, 120, 140, null, 130])).toEqual({ latest: 130, min: 120, max: 140, mean: 130, count: 3 });
    expect(lineStats([null])).toBeNull();
    const readings = [
      r("a", "2026-12-10", { temperature: 38.4 }),
      r("b", "2026-12-11", { temperature: 37.0 }),
      r("c", "2026-12-12", { temperature: 36.6 }),
    ];
    const chartKind = chartSpec("temperature");
    expect(chartSummary(chartKind, chartData(readings, "temperature", ""), "近7天")).toBe(
      "体温，近7天 3 次：体温 最新 36.6，最低 36.6，最高 38.4，平均 37.3 °C；超出范围 1 次",
    );
    expect(chartSummary(chartKind, chartData([], "temperature", ""), "近7天")).toBe("体温，近7天：没有记录");
  });
});

describe("latest per measurement", () => {
  it("each measurement's newest reading, with its flag, even when an older reading holds it", () => {
    const readings = [
      r("bp", "2026-12-15", { systolic: 145, diastolic: 85, time: "08:00" }),
      r("t", "2026-12-15", { temperature: 37.8, time: "21:00" }),
      r("w", "2026-12-13", { weight: 65.2, height: 170 }),
      r("old", "2026-12-01", { systolic: 110, diastolic: 70, weight: 66 }),
    ];
    const items = latestItems(readings, "2026-12-16");
    expect(items.map((i) => [i.chartKind.label, i.value, i.flag?.word ?? null, i.reading.id])).toEqual([
      ["血压", "145/85", "高", "bp"],
      ["体温", "37.8", "发热", "t"],
      ["体重", "65.2", null, "w"],
      ["身高", "170", null, "w"],
    ]);
    expect(items[0].trend?.lines[0]).toEqual([110, 145]);
  });

  it("orders the readings by date whatever order they come in, and a zero is no value", () => {
    const readings = [
      r("oldest", "2025-03-01", { weight: 62, height: 170 }),
      r("newest", "2025-03-05", { heart_rate: 70, weight: 0 }),
      r("middle", "2025-03-04", { weight: 60, heart_rate: 90 }),
    ];
    expect(latestItems(readings, "2025-03-06").map((i) => [i.chartKind.label, i.value, i.reading.id])).toEqual([
      ["心率", "70", "newest"],
      ["体重", "60", "middle"],
      ["身高", "170", "oldest"],
    ]);
  });
});
