import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { ChartLegend } from "./ChartLegend";
import { chartData, chartSpec, type ChartKind } from "./series";

describe("the chart's legend", () => {
  // The shades are named by the words of the kind's bands, so a band's word changes the legend with it.
  it.each<[ChartKind, string[]]>([
    ["blood_pressure", ["收缩压", "舒张压", "正常范围", "偏高", "高", "超出范围", "虚线：舒张压 80、舒张压 90"]],
    ["heart_rate", ["心率", "正常范围", "偏快/偏慢", "超出范围"]],
    ["blood_sugar", ["血糖", "正常范围", "偏高", "高/偏低", "超出范围", "虚线：餐后 7.8"]],
    ["weight", ["体重"]],
    ["temperature", ["体温", "正常范围", "发热/偏低", "超出范围"]],
    ["oxygen_saturation", ["血氧", "正常范围", "偏低", "超出范围"]],
  ])("%s reads %j", (kind, items) => {
    const { container } = render(<ChartLegend chartKind={chartSpec(kind)} data={chartData([], kind, "")} />);
    const texts = [...container.firstElementChild!.children].map((item) => item.textContent);
    expect(texts).toEqual(items);
  });
});
