import { describe, expect, it } from "vitest";
import { csvFileName, labResultsCsv, recordsCsv, vitalsCsv } from "./csvTables";
import { labPanel, record, vital } from "../testing/fake-core";
import { catalogueWith, homocysteine, shippedCatalogue } from "../testing/labCatalogue";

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

  it("lab results: a row per result, as printed, with the default range when none was printed and the canonical value", () => {
    const text = labResultsCsv(
      [
        labPanel({ date: "2025-03-01", hospital: "协和医院" }, [
          ["tc", "232", "mg/dL", "<200", "high"],
          ["hdl_c", "0.9", "mmol/L", "", "low"],
        ]),
        labPanel({ id: "p2", date: "2024-09-01", title: "尿常规" }, [["u_pro", "阴性", "", "阴性", ""], ["我的项目", "3", "g", "", ""]]),
      ],
      shippedCatalogue,
    );
    expect(text.split("\r\n")).toEqual([
      "\uFEFF日期,化验单,医院,项目,缩写,结果,单位,参考范围,标记,换算值,标准单位,LOINC",
      "2025-03-01,血脂四项,协和医院,总胆固醇,TC,232,mg/dL,<200,偏高,5.999,mmol/L,14647-2",
      "2025-03-01,血脂四项,协和医院,高密度脂蛋白胆固醇,HDL-C,0.9,mmol/L,>1.0,偏低,0.9,mmol/L,14646-4",
      "2024-09-01,尿常规,,尿蛋白,PRO,阴性,,阴性,,,,20454-5",
      "2024-09-01,尿常规,,我的项目,,3,g,,,,,",
      "",
    ]);
  });

  it("lab results: a test the family added is named and converted to its own unit", () => {
    const catalogue = catalogueWith([homocysteine]);
    const text = labResultsCsv([labPanel({ date: "2025-03-01", title: "心血管" }, [["同型半胱氨酸", "2", "mg/L", "", "high"]])], catalogue);
    expect(text.split("\r\n")[1]).toBe("2025-03-01,心血管,,同型半胱氨酸,HCY,2,mg/L,5-15,偏高,14.79,μmol/L,");
  });
});
