import { describe, expect, it } from "vitest";
import { catalogueWith, homocysteine, shippedCatalogue } from "../../testing/labCatalogue";
import type { LabFlag } from "../../types";
import { pastedReportDate, reflagged } from "./labDraft";

const catalogue = catalogueWith([homocysteine]);

describe("a row's flag", () => {
  it.each<[string, string, string, string, LabFlag]>([
    // test, value, unit, printed range, flag
    ["glu", "7.2", "mmol/L", "", "high"],
    ["glu", "100", "mg/dL", "", ""], // 5.55 mmol/L, within the default 3.9-6.1
    ["glu", "130", "mg/dL", "", "high"], // 7.2 mmol/L
    ["glu", "100", "mg/dL", "70-99", "high"], // the printed range is in the printed unit
    ["glu", "900", "g/L", "", ""], // a unit the catalogue does not list
    ["u_bld", "++", "", "", "high"],
    ["同型半胱氨酸", "2.2", "mg/L", "", "high"], // 16.3 μmol/L, above 5-15
    ["同型半胱氨酸", "0.5", "mg/L", "", "low"], // 3.7 μmol/L
    ["同型半胱氨酸", "18", "", "", "high"],
    ["我的项目", "3", "g", "1-2", "high"],
    ["我的项目", "3", "g", "", ""],
  ])("%s %s %s (range %j) is flagged %j", (test, value, unit, range_text, flag) => {
    expect(reflagged(catalogue, { test, value, unit, range_text, flag: "" }).flag).toBe(flag);
    if (test === "glu") expect(reflagged(shippedCatalogue, { test, value, unit, range_text, flag: "" }).flag).toBe(flag);
  });
});

describe("the date a pasted report names", () => {
  const now = new Date(2024, 5, 1, 12);
  it.each([
    ["a sample time with its clock", "姓名：王芳\n采样时间：2024-03-08 08:30\n总胆固醇 TC 5.8 mmol/L", "2024-03-08"],
    ["a test date written in Chinese", "检验日期 2024年3月8日", "2024-03-08"],
    ["full-width digits and colon", "送检日期：２０２４／３／８", "2024-03-08"],
    ["the sample's date wins over the report's", "报告日期：2024-03-09\n采集时间：2024.03.07", "2024-03-07"],
    ["only the report's date", "报告时间 2024-03-09 15:02", "2024-03-09"],
    ["no labelled date", "总胆固醇 TC 5.8 mmol/L 3.1-5.2\n2024-03-08", null],
    ["a day the calendar lacks", "检验日期：2024-02-30", null],
    ["a date after today", "检验日期：2024-07-01", null],
  ])("%s", (_name, text, date) => {
    expect(pastedReportDate(text, now)).toBe(date);
  });
});
