import { describe, expect, it } from "vitest";
import { formatNumber, parseDecimalField, parseIntegerField } from "./numbers";

describe("number fields", () => {
  it.each([
    // text, decimal field, integer field
    ["", null, null],
    ["65.25", 65.25, 65],
    ["120.7", 120.7, 120],
    ["120", 120, 120],
    ["0", 0, 0],
    ["-3", -3, -3],
    ["-3.9", -3.9, -3],
    ["007", 7, 7],
    ["1e2", 100, 1],
    ["12abc", 12, 12],
    [".5", 0.5, null],
    ["abc", null, null],
    ["-", null, null],
  ])("%j reads as %j (decimal) and %j (integer)", (text, decimal, integer) => {
    expect(parseDecimalField(text)).toBe(decimal);
    expect(parseIntegerField(text)).toBe(integer);
  });

  it("never yields NaN, which JSON would silently turn into null", () => {
    for (const text of ["abc", " ", "-", "."]) {
      expect(Number.isNaN(parseDecimalField(text))).toBe(false);
      expect(Number.isNaN(parseIntegerField(text))).toBe(false);
    }
  });

  it.each([
    [70, "70"],
    [70.0, "70"],
    [5.6, "5.6"],
    [65.25, "65.25"],
    [0.1 + 0.2, "0.30000000000000004"],
    [-3, "-3"],
  ])("shows %d as %s", (value, text) => {
    expect(formatNumber(value)).toBe(text);
  });
});
