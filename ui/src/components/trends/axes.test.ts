import { describe, expect, it } from "vitest";
import { timeRange, timeTickLabels, valueAxisWidth, valueRange } from "./axes";

const DAY = 86400;
const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime() / 1000;

describe("time range", () => {
  const noon = at(2026, 12, 16, 12);
  it.each([
    ["one reading", noon, noon, noon - 3 * DAY, noon + 3 * DAY],
    ["readings on one day", at(2026, 12, 16, 6), at(2026, 12, 16, 18), noon - 3 * DAY, noon + 3 * DAY],
    ["readings a day apart", noon - DAY / 2, noon + DAY / 2, noon - 3 * DAY, noon + 3 * DAY],
  ])("%s: about three days either side", (_name, min, max, lo, hi) => {
    expect(timeRange(min, max)).toEqual([lo, hi]);
  });
  it.each([
    ["two days", noon, noon + 2 * DAY],
    ["a year", noon - 365 * DAY, noon],
  ])("readings spanning %s keep their own range", (_name, min, max) => {
    expect(timeRange(min, max)).toEqual([min, max]);
  });
});

describe("value range", () => {
  it.each<[string, number | null, number | null, [number, number] | undefined, (r: [number, number]) => void]>([
    ["the highest above the view gets room above it", 60, 142.4, [40, 120], ([lo, hi]) => {
      expect(lo).toBe(40);
      expect(hi).toBeGreaterThan(142.4 + 5);
    }],
    ["the lowest below the view gets room below it", 2.1, 6, [3, 10], ([lo, hi]) => {
      expect(lo).toBeLessThan(2.1 - 0.5);
      expect(hi).toBe(10);
    }],
    ["readings inside the view keep the view", 70, 90, [40, 120], (range) => expect(range).toEqual([40, 120])],
    ["a reading on the view's edge is not on the plot's", 60, 120, [40, 120], ([, hi]) => expect(hi).toBeGreaterThan(120)],
    ["no view pads around the readings", 70, 72, undefined, ([lo, hi]) => {
      expect(lo).toBeLessThan(70);
      expect(hi).toBeGreaterThan(72);
    }],
    ["one value without a view is not a zero-width range", 70, 70, undefined, ([lo, hi]) => {
      expect(lo).toBeLessThanOrEqual(69.5);
      expect(hi).toBeGreaterThanOrEqual(70.5);
    }],
  ])("%s", (_name, min, max, view, check) => check(valueRange(min, max, view)));
});

describe("time tick labels", () => {
  it.each([
    ["a month apart: year and month", 30 * DAY, [at(2026, 11, 1), at(2026, 12, 1)], ["2026-11", "2026-12"]],
    ["a day apart: month and day, the first with its year", DAY, [at(2026, 12, 15), at(2026, 12, 16)], ["2026-12-15", "12-16"]],
    ["a day apart across New Year: the new year's first day with its year", DAY,
      [at(2026, 12, 31), at(2027, 1, 1), at(2027, 1, 2)], ["2026-12-31", "2027-01-01", "01-02"]],
    ["hours apart: the day as well as the time", 8 * 3600, [at(2026, 12, 16, 8), at(2026, 12, 16, 16)], ["12-16 08:00", "12-16 16:00"]],
  ])("%s", (_name, step, splits, labels) => {
    expect(timeTickLabels(splits, step)).toEqual(labels);
  });
});

describe("value axis width", () => {
  it("grows with the longest label, so 142.4 is not clipped to 42.4", () => {
    const short = valueAxisWidth(["60", "80"]);
    const long = valueAxisWidth(["100", "142.4"]);
    expect(long).toBeGreaterThan(short);
    // Five characters of 12 px digits plus the tick and its gap.
    expect(long).toBeGreaterThanOrEqual(5 * 7 + 15);
  });
  it("has a width before its labels are known", () => expect(valueAxisWidth(null)).toBeGreaterThan(15));
});
