import { describe, expect, it } from "vitest";
import { measurementProblems, measurementRules, shownMeasurements } from "./measurements";
import { vital } from "../testing/fake-core";

const none = { height: null, weight: null, systolic: null, diastolic: null, heart_rate: null, blood_sugar: null };

describe("plausible ranges", () => {
  it("are the stated ones", () => {
    expect(Object.fromEntries(Object.entries(measurementRules).map(([field, r]) => [field, [r.min, r.max, r.unit]]))).toEqual({
      height: [30, 250, "cm"],
      weight: [0.5, 400, "kg"],
      systolic: [50, 260, "mmHg"],
      diastolic: [30, 160, "mmHg"],
      heart_rate: [25, 250, "次/分"],
      blood_sugar: [1, 35, "mmol/L"],
      temperature: [30, 45, "°C"],
      oxygen_saturation: [50, 100, "%"],
    });
  });

  it.each([
    // fields, problems expected
    [{}, {}],
    [{ systolic: 138, diastolic: 86 }, {}],
    [{ systolic: 1380, diastolic: 86 }, { systolic: "收缩压应在 50–260 mmHg 之间" }],
    [{ systolic: 50, diastolic: 30 }, {}], // both ends are included
    [{ temperature: 385 }, { temperature: "体温应在 30–45 °C 之间" }],
    [{ oxygen_saturation: 100, temperature: 36.6 }, {}],
    [{ systolic: 260, diastolic: 160 }, {}],
    [{ systolic: 49 }, { systolic: "收缩压应在 50–260 mmHg 之间" }],
    [{ diastolic: 161 }, { diastolic: "舒张压应在 30–160 mmHg 之间" }],
    [{ systolic: 80, diastolic: 80 }, { systolic: "收缩压应高于舒张压" }],
    [{ systolic: 70, diastolic: 90 }, { systolic: "收缩压应高于舒张压" }],
    [{ systolic: 0 }, { systolic: "收缩压应在 50–260 mmHg 之间" }],
    [{ heart_rate: 24 }, { heart_rate: "心率应在 25–250 次/分 之间" }],
    [{ heart_rate: 251 }, { heart_rate: "心率应在 25–250 次/分 之间" }],
    [{ blood_sugar: 0.9 }, { blood_sugar: "血糖应在 1–35 mmol/L 之间" }],
    [{ blood_sugar: 35 }, {}],
    [{ weight: 0.4 }, { weight: "体重应在 0.5–400 kg 之间" }],
    [{ weight: 0.5, height: 30 }, {}],
    [{ weight: 401, height: 251 }, { weight: "体重应在 0.5–400 kg 之间", height: "身高应在 30–250 cm 之间" }],
    [{ height: 29.9 }, { height: "身高应在 30–250 cm 之间" }],
  ])("%j gives %j", (fields, problems) => {
    expect(measurementProblems({ ...none, ...fields })).toEqual(problems);
  });
});

describe("shown measurements", () => {
  it.each([
    [{ height: 170.5, weight: 65 }, ["身高：170.5 cm", "体重：65 kg"]],
    [{ systolic: 120, diastolic: 80 }, ["血压：120/80 mmHg"]],
    [{ systolic: 120 }, ["血压：120/– mmHg"]],
    [{ diastolic: 80 }, []],
    [{ height: 0, heart_rate: 72, blood_sugar: 5.6 }, ["心率：72 次/分", "血糖：5.6 mmol/L"]],
  ])("%j shows %j", (fields, texts) => {
    expect(shownMeasurements(vital(fields)).map((item) => `${item.label}：${item.value}`)).toEqual(texts);
  });
});
