import { describe, expect, it } from "vitest";
import { fieldFlag, measurementFlag } from "./bands";
import type { MeasurementField } from "../../lib/measurementKinds";
import { vital } from "../../testing/fake-core";
import type { MeasurementContext } from "../../types";

describe("bands", () => {
  // Each boundary from both sides: [field, context, value, tone, word].
  it.each<[MeasurementField, string, number, string, string]>([
    ["systolic", "", 119, "normal", ""],
    ["systolic", "", 120, "elevated", "偏高"],
    ["systolic", "", 139, "elevated", "偏高"],
    ["systolic", "", 140, "high", "高"],
    ["diastolic", "", 79, "normal", ""],
    ["diastolic", "", 80, "elevated", "偏高"],
    ["diastolic", "", 89, "elevated", "偏高"],
    ["diastolic", "", 90, "high", "高"],
    ["heart_rate", "", 59, "low", "偏慢"],
    ["heart_rate", "", 60, "normal", ""],
    ["heart_rate", "", 100, "normal", ""],
    ["heart_rate", "", 101, "high", "偏快"],
    ["blood_sugar", "fasting", 3.8, "low", "偏低"],
    ["blood_sugar", "fasting", 3.9, "normal", ""],
    ["blood_sugar", "fasting", 6.1, "normal", ""],
    ["blood_sugar", "fasting", 6.2, "elevated", "偏高"],
    ["blood_sugar", "fasting", 6.9, "elevated", "偏高"],
    ["blood_sugar", "fasting", 7.0, "high", "高"],
    ["blood_sugar", "after_meal", 3.8, "low", "偏低"],
    ["blood_sugar", "after_meal", 7.7, "normal", ""],
    ["blood_sugar", "after_meal", 7.8, "elevated", "偏高"],
    ["blood_sugar", "after_meal", 11.1, "high", "高"],
    ["temperature", "", 34.9, "low", "偏低"],
    ["temperature", "", 36.5, "normal", ""],
    ["temperature", "", 37.2, "normal", ""],
    ["temperature", "", 37.3, "high", "发热"],
    ["temperature", "", 39.5, "high", "发热"],
    ["oxygen_saturation", "", 94, "low", "偏低"],
    ["oxygen_saturation", "", 95, "normal", ""],
    ["oxygen_saturation", "", 100, "normal", ""],
  ])("%s (%s) %d is %s", (field, context, value, tone, word) => {
    expect(fieldFlag(field, value, context)).toMatchObject({ tone, word });
  });

  it("a blood pressure takes the worse of its two values", () => {
    const flag = (systolic: number | null, diastolic: number | null) =>
      measurementFlag(vital({ systolic, diastolic }), "blood_pressure")?.tone;
    expect(flag(118, 92)).toBe("high");
    expect(flag(145, 70)).toBe("high");
    expect(flag(125, 70)).toBe("elevated");
    expect(flag(115, 85)).toBe("elevated");
    expect(flag(115, 75)).toBe("normal");
    expect(flag(150, null)).toBe("high");
  });

  it("blood sugar is judged by its context; without one it counts as not fasting", () => {
    const at = (context: MeasurementContext) => measurementFlag({ ...vital({ blood_sugar: 6.8 }), context }, "blood_sugar");
    expect(at("fasting")?.word).toBe("偏高");
    expect(at("after_meal")?.tone).toBe("normal");
    expect(at("")?.tone).toBe("normal");
    expect(at("before_sleep")?.tone).toBe("normal");
  });

  it("absent and zero values carry no flag; readings stored before temperature existed read as absent", () => {
    expect(measurementFlag(vital({ heart_rate: 0 }), "heart_rate")).toBeNull();
    expect(measurementFlag(vital(), "blood_pressure")).toBeNull();
    expect(measurementFlag(vital(), "temperature")).toBeNull();
    expect(measurementFlag({ ...vital(), temperature: 38.2 }, "temperature")).toMatchObject({ tone: "high", word: "发热" });
  });
});
