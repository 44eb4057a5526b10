import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { ChartLegend } from "./ChartLegend";
import { chartData, chartFor, chartDescription, type ChartDescription } from "./series";

describe("the chart's legend", () => {
  // The shades are named by the words of the kind's bands, so a band's word changes the legend with it.
  // Blood sugar is charted per context, each chart over its own bands.
  it.each<[string, ChartDescription, string[]]>([
    ["blood_pressure", chartDescription("blood_pressure"), ["收缩压", "舒张压", "正常范围", "偏高", "高", "超出范围", "虚线：舒张压 80、舒张压 90"]],
    ["heart_rate", chartDescription("heart_rate"), ["心率", "正常范围", "偏快/偏慢", "超出范围"]],
    ["fasting blood sugar", chartFor("blood_sugar", "fasting"), ["血糖（空腹）", "正常范围", "偏高", "高/偏低", "超出范围"]],
    ["after-meal blood sugar", chartFor("blood_sugar", "after_meal"), ["血糖（餐后）", "正常范围", "偏高", "高/偏低", "超出范围"]],
    ["weight", chartDescription("weight"), ["体重"]],
    ["temperature", chartDescription("temperature"), ["体温", "正常范围", "发热/偏低", "超出范围"]],
    ["oxygen_saturation", chartDescription("oxygen_saturation"), ["血氧", "正常范围", "偏低", "超出范围"]],
  ])("%s", (_name, chart, items) => {
    const { container } = render(<ChartLegend chartKind={chart} data={chartData([], chart, "")} />);
    const texts = [...container.firstElementChild!.children].map((item) => item.textContent);
    expect(texts).toEqual(items);
  });
});
