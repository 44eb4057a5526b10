import { describe, expect, it } from "vitest";
import { bandOf, bloodPressureFlag, measurementFlag, type Quantity } from "./bands";
import { vital } from "../../testing/fake-core";

describe("bands", () => {
  // Each boundary from both sides: [quantity, value, tone, word].
  it.each<[Quantity, number, string, string]>([
    ["systolic", 119, "normal", ""],
    ["systolic", 120, "elevated", "偏高"],
    ["systolic", 139, "elevated", "偏高"],
    ["systolic", 140, "high", "高"],
    ["diastolic", 79, "normal", ""],
    ["diastolic", 80, "elevated", "偏高"],
    ["diastolic", 89, "elevated", "偏高"],
    ["diastolic", 90, "high", "高"],
    ["heart_rate", 59, "low", "偏慢"],
    ["heart_rate", 60, "normal", ""],
    ["heart_rate", 100, "normal", ""],
    ["heart_rate", 101, "high", "偏快"],
    ["blood_sugar_fasting", 3.8, "low", "偏低"],
    ["blood_sugar_fasting", 3.9, "normal", ""],
    ["blood_sugar_fasting", 6.1, "normal", ""],
    ["blood_sugar_fasting", 6.2, "elevated", "偏高"],
    ["blood_sugar_fasting", 6.9, "elevated", "偏高"],
    ["blood_sugar_fasting", 7.0, "high", "高"],
    ["blood_sugar_after_meal", 3.8, "low", "偏低"],
    ["blood_sugar_after_meal", 7.7, "normal", ""],
    ["blood_sugar_after_meal", 7.8, "elevated", "偏高"],
    ["blood_sugar_after_meal", 11.1, "high", "高"],
    ["temperature", 34.9, "low", "偏低"],
    ["temperature", 36.5, "normal", ""],
    ["temperature", 37.2, "normal", ""],
    ["temperature", 37.3, "high", "发热"],
    ["temperature", 39.5, "high", "发热"],
    ["oxygen_saturation", 94, "low", "偏低"],
    ["oxygen_saturation", 95, "normal", ""],
    ["oxygen_saturation", 100, "normal", ""],
  ])("%s %d is %s", (quantity, value, tone, word) => {
    expect(bandOf(quantity, value)).toMatchObject({ tone, word });
  });

  it("a blood pressure takes the worse of its two values", () => {
    expect(bloodPressureFlag(118, 92).tone).toBe("high");
    expect(bloodPressureFlag(145, 70).tone).toBe("high");
    expect(bloodPressureFlag(125, 70).tone).toBe("elevated");
    expect(bloodPressureFlag(115, 85).tone).toBe("elevated");
    expect(bloodPressureFlag(115, 75).tone).toBe("normal");
    expect(bloodPressureFlag(150, null).tone).toBe("high");
  });

  it("blood sugar is judged by its context; without one it counts as not fasting", () => {
    const at = (context: string) => measurementFlag({ ...vital({ blood_sugar: 6.8 }), context }, "blood_sugar");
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
