import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { TrendPanel } from "./TrendPanel";
import { installFakeCore, member, vital } from "../../testing/fake-core";
import type { Reading } from "./reading";

const readings: Reading[] = [
  { ...vital({ id: "t3", date: "2026-12-16", notes: "退烧, 服药后" }), temperature: 37.0, time: "20:00" },
  { ...vital({ id: "t2", date: "2026-12-15" }), temperature: 38.6, time: "08:00" },
  vital({ id: "bp", date: "2026-12-14", systolic: 150, diastolic: 95 }),
  vital({ id: "old", date: "2026-10-01", systolic: 120, diastolic: 80 }),
];

describe("trend panel", () => {
  it("tabs and periods change what the chart's words say", () => {
    render(<TrendPanel readings={readings} today="2026-12-16" memberId="m1" />);
    const summary = () => screen.getByRole("img").getAttribute("aria-label");
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("血压");
    expect(summary()).toBe("血压，近30天 1 次：收缩压 最新 150，最低 150，最高 150，平均 150 mmHg；舒张压 最新 95，最低 95，最高 95，平均 95 mmHg；超出范围 1 次");
    fireEvent.click(screen.getByRole("button", { name: "全部" }));
    expect(summary()).toMatch(/^血压，全部记录 2 次：收缩压 最新 150，最低 120，最高 150，平均 135 mmHg/);
    fireEvent.click(screen.getByRole("tab", { name: "体温" }));
    expect(summary()).toBe("体温，全部记录 2 次：体温 最新 37，最低 37，最高 38.6，平均 37.8 °C；超出范围 1 次");
    fireEvent.click(screen.getByRole("button", { name: "7天" }));
    fireEvent.click(screen.getByRole("tab", { name: "血氧" }));
    expect(summary()).toBe("血氧，近7天：没有记录");
    expect(screen.getByText("这段时间没有血氧记录")).toBeTruthy();
  });

  it("exports the chosen period's measurements as CSV named after the member", async () => {
    installFakeCore({ get_all_members: () => [member({ id: "m1", name: "李国强" })] });
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return "blob:csv";
    });
    URL.revokeObjectURL = vi.fn();
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    render(<TrendPanel readings={readings} today="2026-12-16" memberId="m1" />);
    fireEvent.click(screen.getByRole("button", { name: "导出 CSV（近30天）" }));
    await act(async () => {});
    expect(names).toEqual(["体征记录-李国强-2026-12-16.csv"]);
    const lines = (await blobs[0].text()).split("\r\n");
    expect(lines.map((line) => line.slice(0, 10))).toEqual(["日期,时间,收缩压(", "2026-12-16", "2026-12-15", "2026-12-14", ""]);
    expect(lines[1]).toBe('2026-12-16,20:00,,,,,,37,,,,"退烧, 服药后"');
    expect(screen.getByRole("status").textContent).toBe("正在保存…");
    act(() => {
      window.dispatchEvent(new CustomEvent("kinfolio-download", { detail: { ok: false, name: "体征记录.csv", error: "磁盘已满" } }));
    });
    expect(screen.getByRole("status").textContent).toBe("无法保存“体征记录.csv”。（磁盘已满）");
  });

  it("the sugar tab draws a chart per context that has readings, each with its own words", () => {
    const sugar: Reading[] = [
      { ...vital({ id: "f", date: "2026-12-15", blood_sugar: 6.5 }), context: "fasting" },
      { ...vital({ id: "a", date: "2026-12-15", blood_sugar: 11.2 }), context: "after_meal" },
      { ...vital({ id: "a2", date: "2026-12-16", blood_sugar: 7.0 }), context: "after_meal" },
    ];
    render(<TrendPanel readings={sugar} today="2026-12-16" memberId="m1" />);
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("血糖");
    expect(screen.getAllByRole("heading", { level: 4 }).map((h) => h.textContent)).toEqual(["血糖（空腹）", "血糖（餐后）"]);
    expect(screen.getAllByRole("img").map((chart) => chart.getAttribute("aria-label"))).toEqual([
      "血糖（空腹），近30天 1 次：血糖（空腹） 最新 6.5，最低 6.5，最高 6.5，平均 6.5 mmol/L；超出范围 1 次",
      "血糖（餐后），近30天 2 次：血糖（餐后） 最新 7，最低 7，最高 11.2，平均 9.1 mmol/L；超出范围 1 次",
    ]);
  });

  // Each member opens on a tab (and period) that has readings; a tab chosen for one member is not kept for another.
  it.each([
    ["only weight", [vital({ id: "w", date: "2026-12-10", weight: 60 })], "体重", "30天"],
    ["only old SpO₂ and temperature", [{ ...vital({ id: "o", date: "2026-08-01" }), oxygen_saturation: 97 }, { ...vital({ id: "t", date: "2025-06-01" }), temperature: 36.6 }], "血氧", "1年"],
    ["readings older than a year", [vital({ id: "x", date: "2024-01-01", heart_rate: 70 })], "心率", "全部"],
  ])("a member with %s opens on a tab and period with readings", (_what, theirs, tab, period) => {
    const { rerender } = render(<TrendPanel readings={readings} today="2026-12-16" memberId="m1" />);
    fireEvent.click(screen.getByRole("tab", { name: "血糖" }));
    fireEvent.click(screen.getByRole("button", { name: "7天" }));
    rerender(<TrendPanel readings={theirs} today="2026-12-16" memberId="m2" />);
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe(tab);
    expect(screen.getByRole("button", { pressed: true }).textContent).toBe(period);
    expect(screen.queryByText(/这段时间没有/)).toBeNull();
  });
});
