import { describe, expect, it } from "vitest";
import type { LabPanel } from "../types";
import { catalogueWith, homocysteine, shippedCatalogue as catalogue } from "../testing/labCatalogue";
import { catalogueGroups, findTest, historyOf, labFlag, periodLabs, rangeBounds, testLabel, testsWithResults, toCanonical, unitKey } from "./labs";

// The catalogue the core ships, so the factors tested are the real ones.
const test = (key: string) => catalogue.tests.find((t) => t.key === key)!;

describe("unit conversion to the canonical unit", () => {
  it.each([
    // test, value as printed, unit as printed, canonical value
    ["glu", "100", "mg/dL", 100 / 18.016],
    ["glu", "5.6", "mmol/L", 5.6],
    ["glu", "５．６", "MMOL/L", 5.6],
    ["tc", "200", "mg/dL", 200 / 38.67],
    ["ldl_c", "130", "mg/dl", 130 / 38.67],
    ["tg", "150", "mg/dL", 150 / 88.57],
    ["crea", "1.2", "mg/dL", 1.2 * 88.4],
    ["crea", "88", "umol/L", 88],
    ["crea", "88", "µmol/L", 88],
    ["ua", "7", "mg/dL", 7 * 59.48],
    ["urea", "14", "mg/dL BUN", 14 / 2.801],
    ["tbil", "1", "mg/dL", 17.104],
    ["hgb", "13.5", "g/dL", 135],
    ["wbc", "6.5", "×10^9/L", 6.5],
    ["wbc", "6.5", "10^3/μL", 6.5],
    ["ft4", "1.2", "ng/dL", 1.2 * 12.872],
    ["ca", "9.6", "mg/dL", 9.6 / 4.008],
    ["fib", "300", "mg/dL", 3],
    ["tsh", "2.1", "μIU/mL", 2.1],
    ["alt", "45", "", 45],
  ])("%s %s %s is %d in the canonical unit", (key, value, unit, canonical) => {
    expect(toCanonical(test(key), value, unit)).toBeCloseTo(canonical, 6);
  });

  it.each([
    ["glu", "100", "g/L"],
    ["tc", "阴性", "mmol/L"],
    ["tc", "<0.5", "mmol/L"],
  ])("%s %s %s has no canonical value", (key, value, unit) => {
    expect(toCanonical(test(key), value, unit)).toBeNull();
  });

  it("compares units without case, spaces, the multiplication sign or u for μ", () => {
    expect(unitKey(" ×10^9/L")).toBe(unitKey("10^9/l"));
    expect(unitKey("umol/L")).toBe(unitKey("μmol/L"));
    expect(unitKey("10*9/L")).toBe(unitKey("10^9/L"));
    expect(unitKey("mg/dL")).not.toBe(unitKey("mmol/L"));
  });
});

describe("flags and ranges", () => {
  it.each([
    ["5.8", "3.1-5.2", "high"],
    ["3.0", "3.1～5.2", "low"],
    ["5.2", "3.1-5.2", ""],
    ["5.2", "<5.2", "high"],
    ["5.2", "≤5.2", ""],
    ["1.0", ">1.0", "low"],
    ["６．５", "（３．５－９．５）", ""],
    ["++", "阴性", "high"],
    ["阴性", "阴性", ""],
    ["5.8", "", ""],
  ])("%s against %s is flagged %j", (value, range, flag) => {
    expect(labFlag(value, range)).toBe(flag);
  });

  // The same table as the core's: a value printed with a comparator is flagged only when all it allows is outside.
  it.each([
    ["<2.8", "3.9-6.1", "low"],
    ["＜２.８", "3.9～6.1", "low"],
    ["<3.9", "3.9-6.1", "low"],
    ["≤3.9", "3.9-6.1", ""],
    ["<=3.9", ">3.9", "low"],
    ["<4.0", "3.9-6.1", ""],
    ["<0.5", "0-5", ""],
    ["<0.5", "<5.2", ""],
    [">1000", "0-35", "high"],
    ["＞1000", "<35", "high"],
    [">35", "0-35", "high"],
    ["≥35", "0-35", ""],
    [">=35", "<35", "high"],
    [">30", "0-35", ""],
    [">1000", ">90", ""],
    ["<2.8", "", ""],
    ["<", "3.9-6.1", ""],
    ["<abc", "3.9-6.1", ""],
  ])("%s against %s is flagged %j", (value, range, flag) => {
    expect(labFlag(value, range)).toBe(flag);
  });

  it("reads a range's bounds", () => {
    expect(rangeBounds("3.5 ~ 9.5")).toEqual({ low: 3.5, lowWithin: true, high: 9.5, highWithin: true });
    expect(rangeBounds("<5.2")).toEqual({ low: null, lowWithin: true, high: 5.2, highWithin: false });
    expect(rangeBounds("≥90")).toEqual({ low: 90, lowWithin: true, high: null, highWithin: true });
    expect(rangeBounds("阴性")).toBeNull();
  });
});

function panel(id: string, date: string, results: [string, string][]): LabPanel {
  return {
    id,
    member_id: "m1",
    date,
    title: "血脂四项",
    hospital: "",
    record_id: "",
    results: results.map(([test, value]) => ({ test, value, unit: "", range_text: "", flag: "" })),
    created_at: `${date}T00:00:00.000Z`,
    updated_at: `${date}T00:00:00.000Z`,
  };
}

describe("a member's results", () => {
  const panels = [
    panel("b", "2024-03-08", [["tc", "5.8"], ["我的项目", "1"]]),
    panel("a", "2023-03-01", [["tc", "5.1"], ["tg", "1.2"]]),
    panel("c", "2024-09-01", [["tc", "6.0"]]),
  ];
  it("gives a test's history newest first", () => {
    expect(historyOf(panels, "tc").map((d) => d.result.value)).toEqual(["6.0", "5.8", "5.1"]);
  });
  it("lists tested tests in the catalogue's order, then the person's own", () => {
    expect(testsWithResults(catalogue, panels)).toEqual(["tc", "tg", "我的项目"]);
  });
});

describe("the summary's lab results", () => {
  const flagged = (id: string, date: string, rows: [string, string, string, "" | "high" | "low"][]): LabPanel => ({
    ...panel(id, date, []),
    results: rows.map(([test, value, range_text, flag]) => ({ test, value, unit: "mmol/L", range_text, flag })),
  });
  const panels = [
    flagged("old", "2024-10-01", [["tc", "6.5", "3.1-5.2", "high"]]),
    flagged("a", "2024-12-01", [["tc", "6.1", "3.1-5.2", "high"], ["hdl_c", "0.8", "", "low"]]),
    flagged("b", "2024-12-10", [["tc", "5.9", "", "high"], ["tg", "1.2", "0-1.7", ""]]),
    flagged("later", "2024-12-20", [["tc", "7.0", "", "high"]]),
  ];

  it("lists every result of the period, newest panel first, with the printed range or the default", () => {
    const { lines } = periodLabs(panels, catalogue, "2024-11-16", "2024-12-15");
    expect(lines.map((l) => [l.date, l.label, l.value, l.range, l.flag])).toEqual([
      ["2024-12-10", "总胆固醇 TC", "5.9", "<5.2", "high"],
      ["2024-12-10", "甘油三酯 TG", "1.2", "0-1.7", ""],
      ["2024-12-01", "总胆固醇 TC", "6.1", "3.1-5.2", "high"],
      ["2024-12-01", "高密度脂蛋白胆固醇 HDL-C", "0.8", ">1.0", "low"],
    ]);
  });

  it("gives each flagged test of the period its latest flagged result only", () => {
    const { abnormal } = periodLabs(panels, catalogue, "2024-11-16", "2024-12-15");
    expect(abnormal.map((l) => [l.label, l.value, l.date])).toEqual([
      ["总胆固醇 TC", "5.9", "2024-12-10"],
      ["高密度脂蛋白胆固醇 HDL-C", "0.8", "2024-12-01"],
    ]);
    expect(periodLabs(panels, catalogue, "2025-01-01", "2025-01-30")).toEqual({ abnormal: [], lines: [] });
  });
});

describe("a test the family added", () => {
  const added = catalogueWith([
    homocysteine,
    { id: "t2", name: "维生素D", abbreviation: "", group_name: "血脂", unit: "", units: [], range_text: "", created_at: "", updated_at: "" },
  ]);
  const hcy = findTest(added, "同型半胱氨酸");

  it.each([
    // value, unit as printed, canonical value (μmol/L)
    ["18.2", "μmol/L", 18.2],
    ["2", "mg/L", 14.794],
    ["2", "mg/l", 14.794],
    ["2", "g/L", null],
  ])("%s %s is %s in its own unit", (value, unit, canonical) => {
    const read = toCanonical(hcy, value, unit);
    if (canonical === null) expect(read).toBeNull();
    else expect(read).toBeCloseTo(canonical, 6);
  });

  it("is named, grouped and ordered like a catalogue test", () => {
    expect(testLabel(added, "同型半胱氨酸")).toBe("同型半胱氨酸 HCY");
    expect(testLabel(added, "维生素D")).toBe("维生素D");
    expect(catalogueGroups(added)).toEqual([...catalogue.groups, "其他"]);
    expect(catalogueGroups(catalogue)).toEqual(catalogue.groups);
    const panels = [panel("a", "2025-03-08", [["我的项目", "1"], ["同型半胱氨酸", "18.2"], ["tc", "5.1"]])];
    expect(testsWithResults(added, panels)).toEqual(["tc", "同型半胱氨酸", "我的项目"]);
    // Its default range judges a result printed without one.
    const { lines } = periodLabs(panels, added, "2025-01-01", "2025-12-31");
    expect(lines.find((l) => l.test === "同型半胱氨酸")).toMatchObject({ label: "同型半胱氨酸 HCY", range: "5-15" });
  });
});
