import { describe, expect, it } from "vitest";
import { fieldBands, fieldOrder, readingContexts, type Band } from "./measurementKinds";

const lowerBound = (band: Band) => band.from ?? band.above;

describe("the table of measurement kinds", () => {
  // A band whose bound is not above the one before it could never be reached.
  it("lists each band table from the lowest band up, the first one unbounded", () => {
    for (const field of fieldOrder) {
      for (const context of ["", ...readingContexts.map((c) => c.value)]) {
        const bands = fieldBands(field, context);
        if (!bands) continue;
        expect(lowerBound(bands[0]), `${field} ${context}`).toBeUndefined();
        const bounds = bands.slice(1).map(lowerBound);
        expect(bounds.every((b) => b !== undefined), `${field} ${context}`).toBe(true);
        expect([...bounds].sort((a, b) => a! - b!), `${field} ${context}`).toEqual(bounds);
        expect(new Set(bounds).size, `${field} ${context}`).toBe(bounds.length);
      }
    }
  });

  it.each([
    // context, value, word: blood sugar is judged by the table of its context, the after-meal one without
    ["fasting", 6.5, "偏高"],
    ["after_meal", 6.5, ""],
    ["before_sleep", 6.5, ""],
    ["", 8.0, "偏高"],
  ])("blood sugar taken in %j at %d reads %j", (context, value, word) => {
    const bands = fieldBands("blood_sugar", context)!;
    const band = bands.filter((b) => (b.from !== undefined ? value >= b.from : b.above !== undefined ? value > b.above : true)).at(-1);
    expect(band?.word).toBe(word);
  });
});
