import { describe, expect, it } from "vitest";
import { csvFileName, recordsCsv, vitalsCsv } from "./csvTables";
import { record, vital } from "../testing/fake-core";

describe("csv tables", () => {
  it("measurements: units in the header, empty cells for absent and zero values, context in words", () => {
    const text = vitalsCsv([
      { ...vital({ date: "2026-12-15", systolic: 128, diastolic: 82, heart_rate: 0, notes: "=1+1" }), time: "07:30", context: "fasting", blood_sugar: 5.4 },
      vital({ date: "2026-12-14", weight: 65.25 }),
    ]);
    expect(text.split("\r\n")).toEqual([
      "\uFEFF日期,时间,收缩压(mmHg),舒张压(mmHg),心率(次/分),血糖(mmol/L),测量情境,体温(°C),血氧(%),体重(kg),身高(cm),备注",
      "2026-12-15,07:30,128,82,,5.4,空腹,,,,,'=1+1",
      "2026-12-14,,,,,,,,,65.25,,",
      "",
    ]);
  });

  it("records: type in words, content with line breaks quoted", () => {
    const text = recordsCsv([record({ record_type: "allergy", title: "青霉素", content: "皮疹,\n呼吸困难" })]);
    expect(text).toBe('\uFEFF日期,类型,标题,医院,医生,内容\r\n2025-03-01,过敏记录,青霉素,,,"皮疹,\n呼吸困难"\r\n');
  });

  it("file names keep Chinese and drop path characters", () => {
    expect(csvFileName("体征记录", "李国强", "2026-12-16")).toBe("体征记录-李国强-2026-12-16.csv");
    expect(csvFileName("健康档案", "a/b c", "2026-12-16")).toBe("健康档案-a_b_c-2026-12-16.csv");
  });
});
