import { describe, expect, it } from "vitest";
import { formatNumber } from "./numbers";

describe("numbers shown", () => {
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
