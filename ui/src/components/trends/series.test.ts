import { describe, expect, it } from "vitest";
import { bmi, chartData, daysBefore, lineStats, periodStart } from "./series";
import { chartSummary } from "./summaryText";
import { chartFor, chartParts, chartDescription } from "./series";
import { bandIn } from "./bands";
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
    const chartKind = chartDescription("temperature");
    expect(chartSummary(chartKind, chartData(readings, "temperature", ""), "近7天")).toBe(
      "体温，近7天 3 次：体温 最新 36.6，最低 36.6，最高 38.4，平均 37.3 °C；超出范围 1 次",
    );
    expect(chartSummary(chartKind, chartData([], "temperature", ""), "近7天")).toBe("体温，近7天：没有记录");
  });
});

describe("blood sugar per context", () => {
  const sugar = [
    r("f1", "2026-12-10", { blood_sugar: 5.4, context: "fasting", time: "07:00" }),
    r("a1", "2026-12-10", { blood_sugar: 9.2, context: "after_meal", time: "14:00" }),
    r("f2", "2026-12-11", { blood_sugar: 6.5, context: "fasting", time: "07:00" }),
    r("a2", "2026-12-11", { blood_sugar: 11.2, context: "after_meal", time: "14:00" }),
    r("s1", "2026-12-11", { blood_sugar: 7.0, context: "before_sleep", time: "22:00" }),
    r("n1", "2026-12-12", { blood_sugar: 6.8 }),
    r("o1", "2026-12-12", { blood_sugar: 4.2, context: "other" }),
  ];

  it("splits into one chart per context, in the editor's order of contexts", () => {
    expect(chartParts(chartDescription("blood_sugar")).map((part) => [part.context, part.label])).toEqual([
      ["fasting", "血糖（空腹）"],
      ["after_meal", "血糖（餐后）"],
      ["before_sleep", "血糖（睡前）"],
      ["other", "血糖（其他/未注明）"],
    ]);
    expect(chartParts(chartDescription("temperature"))).toEqual([chartDescription("temperature")]);
  });

  // Each context's chart holds that context's readings only (a reading with no context joins "other"),
  // flags them by that context's bands, and shades its background with the same bands.
  it.each([
    ["fasting", ["f1", "f2"], [5.4, 6.5], ["normal", "elevated"], { 5.0: "normal", 6.5: "elevated", 7.2: "high" }],
    ["after_meal", ["a1", "a2"], [9.2, 11.2], ["elevated", "high"], { 6.5: "normal", 9.2: "elevated", 11.2: "high" }],
    ["before_sleep", ["s1"], [7.0], ["normal"], { 7.0: "normal", 8.0: "elevated" }],
    ["other", ["n1", "o1"], [6.8, 4.2], ["normal", "normal"], { 3.5: "low", 6.8: "normal", 12: "high" }],
  ] as const)("%s: readings %j", (context, ids, values, tones, shadeTones) => {
    const part = chartFor("blood_sugar", context);
    expect(part.context).toBe(context);
    const data = chartData(sugar, part, "");
    expect(data.readings.map((x) => x.id)).toEqual(ids);
    expect(data.lines).toEqual([values]);
    expect(data.flags.map((f) => f?.tone)).toEqual(tones);
    for (const [value, tone] of Object.entries(shadeTones)) expect(bandIn(part.shade!, Number(value)).tone, `${value}`).toBe(tone);
  });

  it("a reading without a context is charted with \"other\"; the kind's own chart keeps every reading", () => {
    expect(chartFor("blood_sugar", "").context).toBe("other");
    expect(chartFor("blood_sugar", undefined).context).toBe("other");
    expect(chartData(sugar, "blood_sugar", "").readings).toHaveLength(sugar.length);
    expect(chartSummary(chartFor("blood_sugar", "fasting"), chartData(sugar, chartFor("blood_sugar", "fasting"), ""), "近7天")).toBe(
      "血糖（空腹），近7天 2 次：血糖（空腹） 最新 6.5，最低 5.4，最高 6.5，平均 6 mmol/L；超出范围 1 次",
    );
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

  // The latest blood sugar says when it was taken, and its trend line is of that context only.
  it.each([
    ["after_meal", "餐后", "高", [9.0, 11.2]],
    ["fasting", "空腹", "高", [5.6, 7.4]],
    ["", "未注明", "", [6.3]],
  ] as const)("the latest blood sugar taken %j reads %j", (context, label, word, trend) => {
    const readings = [
      r("f0", "2026-12-10", { blood_sugar: 5.6, context: "fasting", time: "07:00" }),
      r("a0", "2026-12-10", { blood_sugar: 9.0, context: "after_meal", time: "13:00" }),
      r("new", "2026-12-15", { blood_sugar: trend.at(-1), context, time: "20:00" }),
    ];
    const item = latestItems(readings, "2026-12-16").find((i) => i.chartKind.key === "blood_sugar")!;
    expect([item.reading.id, item.context, item.flag?.word]).toEqual(["new", label, word]);
    expect(item.trend?.lines[0]).toEqual(trend);
  });
});
