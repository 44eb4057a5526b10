import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { ageOn, bloodTypeText, meanBloodPressure, reportData } from "./reportData";
import { ReportButtons } from "./ReportButtons";
import { installFakeCore, member, record, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { Reading } from "../trends/reading";

describe("summary figures", () => {
  it.each([
    ["1950-06-15", "2026-12-16", 76],
    ["1950-12-16", "2026-12-16", 76],
    ["1950-12-17", "2026-12-16", 75],
    ["2024-02-29", "2025-02-28", 0],
    ["", "2026-12-16", null],
    ["2027-01-01", "2026-12-16", null],
  ])("born %s, on %s: %s", (birth, today, age) => {
    expect(ageOn(birth, today)).toBe(age);
  });

  it("blood type in words", () => {
    expect(bloodTypeText(member({ id: "m", blood_type: "A", rh_factor: "positive" } as never))).toBe("A型 Rh阳性");
    expect(bloodTypeText(member({ id: "m", rh_factor: "negative" } as never))).toBe("Rh阴性");
    expect(bloodTypeText(member({ id: "m" }))).toBe("不详");
  });

  it("the period's table: only readings in the period, per-value out-of-range counts, newest records first", () => {
    const readings: Reading[] = [
      vital({ id: "a", date: "2026-12-15", systolic: 150, diastolic: 85, heart_rate: 72 }),
      vital({ id: "b", date: "2026-12-01", systolic: 118, diastolic: 92 }),
      { ...vital({ id: "c", date: "2026-11-20", blood_sugar: 6.5 }), context: "fasting" },
      vital({ id: "old", date: "2026-10-01", systolic: 200, diastolic: 120 }),
    ];
    const records = [
      record({ id: "m1", record_type: "medication", title: "氨氯地平", date: "2026-01-01" }),
      record({ id: "m2", record_type: "medication", title: "二甲双胍", date: "2026-06-01" }),
      record({ id: "al", record_type: "allergy", title: "青霉素" }),
    ];
    const data = reportData(member({ id: "p", birth_date: "1950-01-01" }), records, readings, "2026-12-16", "2026-11-17");
    expect(data.age).toBe(76);
    expect(data.medications.map((r) => r.title)).toEqual(["二甲双胍", "氨氯地平"]);
    expect(data.allergies.map((r) => r.title)).toEqual(["青霉素"]);
    expect(data.measurements.map((m) => [m.label, m.stats?.count ?? 0, m.stats?.mean ?? null, m.outOfRange])).toEqual([
      ["收缩压", 2, 134, 1],
      ["舒张压", 2, 88.5, 2],
      ["心率", 1, 72, 0],
      ["血糖", 1, 6.5, 1],
    ]);
    expect(meanBloodPressure(data)).toBe("134/89");
  });
});

async function openSummary() {
  const shell = { print: vi.fn(async () => {}), savePdf: vi.fn(async () => {}) };
  (window as { kinfolioShell?: unknown }).kinfolioShell = shell;
  installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "李国强", birth_date: "1950-03-01" })],
    get_records: () => [
      record({ id: "a", record_type: "allergy", title: "青霉素", content: "皮疹" }),
      record({ id: "m", record_type: "medication", title: "氨氯地平", content: "每日一次 5mg" }),
    ],
    get_vitals: () => [vital({ date: new Date().toISOString().slice(0, 10), systolic: 128, diastolic: 82 })],
  });
  usePageStore.setState({ view: "main", currentMemberId: "m1" });
  render(<ReportButtons memberId="m1" />);
  fireEvent.click(screen.getByRole("button", { name: "生成就诊摘要" }));
  await act(async () => {});
  return shell;
}

describe("print view", () => {
  it("shows the member with the allergy up top, and saves a PDF through the shell with the outcome shown", async () => {
    const shell = await openSummary();
    const sheet = screen.getByRole("article", { name: "就诊摘要" });
    expect(within(sheet).getByRole("heading", { level: 1 }).textContent).toBe("就诊摘要 · 李国强");
    expect(within(sheet).getByRole("note", { name: "过敏" }).textContent).toContain("青霉素");
    expect(sheet.textContent).toContain("每日一次 5mg");
    expect(sheet.textContent).toContain("平均血压 128/82 mmHg");
    expect(document.body.classList.contains("report-printing")).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "保存为 PDF" }));
    await act(async () => {});
    expect(shell.savePdf).toHaveBeenCalledWith(expect.stringMatching(/^就诊摘要-李国强-\d{4}-\d\d-\d\d\.pdf$/));
    act(() => {
      window.dispatchEvent(new CustomEvent("kinfolio-download", { detail: { ok: true, path: "/home/u/下载/就诊摘要.pdf" } }));
    });
    expect(screen.getByRole("status").textContent).toBe("已保存到 /home/u/下载/就诊摘要.pdf");

    shell.print.mockRejectedValueOnce(new Error("打印机不可用"));
    fireEvent.click(screen.getByRole("button", { name: "打印" }));
    await act(async () => {});
    expect(screen.getByRole("status").textContent).toBe("无法打印：打印机不可用");

    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.classList.contains("report-printing")).toBe(false);
    delete (window as { kinfolioShell?: unknown }).kinfolioShell;
  });
});
