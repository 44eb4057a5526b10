import { describe, expect, it } from "vitest";
import { labPanel } from "../../testing/fake-core";
import { shippedCatalogue } from "../../testing/labCatalogue";
import { labTrend, rangeBands } from "./labTrend";

describe("a test's trend", () => {
  const panels = [
    labPanel({ id: "c", date: "2025-03-01" }, [["tc", "232", "mg/dL", "<200", "high"]]),
    labPanel({ id: "b", date: "2024-09-01" }, [["tc", "5.1", "mmol/L", "3.1-5.2", ""]]),
    labPanel({ id: "a", date: "2024-03-01" }, [["tc", "阴性", "", "", ""], ["tg", "1.2", "mmol/L", "", ""]]),
  ];

  it("charts the values in the canonical unit, oldest first, flagged as stored, leaving out what is no number", () => {
    const trend = labTrend(shippedCatalogue, panels, "tc");
    expect(trend.chart.unit).toBe("mmol/L");
    expect(trend.data.lines[0].map((v) => Math.round(v! * 100) / 100)).toEqual([5.1, 6]);
    expect(trend.data.flags.map((f) => f?.tone)).toEqual(["normal", "high"]);
    expect(trend.data.readings.map((r) => r.date)).toEqual(["2024-09-01", "2025-03-01"]);
    expect(trend.data.readings[1].notes).toBe("232 mg/dL（参考 <200）· 血脂四项");
    expect(trend.leftOut).toBe(1);
  });

  it("shades the latest printed range, converted from that report's unit", () => {
    const trend = labTrend(shippedCatalogue, panels, "tc");
    expect(trend.rangeText).toBe("<200 mg/dL");
    const [normal, high] = trend.chart.shade!;
    expect(normal).toEqual({ tone: "normal", word: "" });
    expect(high.tone).toBe("high");
    expect(high.from).toBeCloseTo(200 / 38.67, 6);
  });

  it("falls back to the catalogue's range when no report printed one", () => {
    const trend = labTrend(shippedCatalogue, panels, "tg");
    expect(trend.rangeText).toBe("<1.7");
    expect(trend.chart.shade).toEqual([{ tone: "normal", word: "" }, { from: 1.7, tone: "high", word: "偏高" }]);
  });

  it.each([
    ["3.5-9.5", [{ tone: "low", word: "偏低" }, { from: 3.5, tone: "normal", word: "" }, { above: 9.5, tone: "high", word: "偏高" }]],
    [">1.0", [{ tone: "low", word: "偏低" }, { above: 1, tone: "normal", word: "" }]],
    ["≤5.2", [{ tone: "normal", word: "" }, { above: 5.2, tone: "high", word: "偏高" }]],
  ])("a range %s has the bands %j", (range, bands) => {
    const trend = labTrend(shippedCatalogue, [labPanel({}, [["wbc", "6", "", range, ""]])], "wbc");
    expect(trend.chart.shade).toEqual(bands);
  });

  it("has no band without any range", () => {
    expect(rangeBands({ low: null, lowWithin: true, high: null, highWithin: true })).toEqual([{ tone: "normal", word: "" }]);
    expect(labTrend(shippedCatalogue, [labPanel({}, [["我的项目", "3", "g", "", ""]])], "我的项目").chart.shade).toBeNull();
  });
});
