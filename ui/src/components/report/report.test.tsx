import { describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { ageOn, bloodTypeText, isChild, meanBloodPressure, reportData, summaryCharts } from "./reportData";
import { ReportButtons } from "./ReportButtons";
import { SummarySheet } from "./SummarySheet";
import { installFakeCore, labPanel, member, record, vital, type Handlers } from "../../testing/fake-core";
import { shippedCatalogue } from "../../testing/labCatalogue";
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
    expect(data.measurements.map((m) => [m.label, m.stats.count, m.stats.mean, m.outOfRange])).toEqual([
      ["收缩压", 2, 134, 1],
      ["舒张压", 2, 88.5, 2],
      ["心率", 1, 72, 0],
      ["血糖（空腹）", 1, 6.5, 1],
    ]);
    expect(meanBloodPressure(data)).toBe("134/89");
    expect(data.growth).toBeNull();
  });
});

describe("what the summary covers", () => {
  const today = "2026-12-16";
  const start = "2026-11-17";
  const feverVisit: Reading[] = [
    { ...vital({ id: "t1", date: "2026-12-14", time: "20:00" }), temperature: 38.9 },
    { ...vital({ id: "t2", date: "2026-12-15", time: "08:00" }), temperature: 37.0, oxygen_saturation: 96 },
    vital({ id: "w1", date: "2026-12-15", weight: 18.6 }),
    vital({ id: "h0", date: "2026-06-01", height: 112, weight: 17.9 }),
  ];
  const sugarDay: Reading[] = [
    { ...vital({ id: "f", date: "2026-12-15", blood_sugar: 6.8 }), context: "fasting" },
    { ...vital({ id: "a", date: "2026-12-15", blood_sugar: 11.2 }), context: "after_meal" },
    { ...vital({ id: "a2", date: "2026-12-14", blood_sugar: 7.2 }), context: "after_meal" },
    vital({ id: "n", date: "2026-12-13", blood_sugar: 5.0 }),
    vital({ id: "bp", date: "2026-12-13", systolic: 150, diastolic: 92 }),
  ];

  // The table has a row per field measured in the period (blood sugar a row per context), in the summary's order;
  // the charts are the charted kinds among them (height has no chart).
  it.each([
    ["a child's fever", feverVisit, [["体温", 2, 1], ["血氧", 1, 0], ["体重", 1, null]], ["体温", "血氧", "体重"]],
    [
      "sugar in several contexts",
      sugarDay,
      [["收缩压", 1, 1], ["舒张压", 1, 1], ["血糖（空腹）", 1, 1], ["血糖（餐后）", 2, 1], ["血糖（其他/未注明）", 1, 0]],
      ["血压", "血糖（空腹）", "血糖（餐后）", "血糖（其他/未注明）"],
    ],
    ["nothing in the period", [vital({ id: "old", date: "2026-10-01", systolic: 120, diastolic: 80, heart_rate: 70 })], [], []],
  ] as const)("%s", (_what, readings, rows, charts) => {
    const data = reportData(member({ id: "c" }), [], readings, today, start);
    expect(data.measurements.map((m) => [m.label, m.stats.count, m.outOfRange])).toEqual(rows);
    expect(summaryCharts(readings, today, start).map(({ chart }) => chart.label)).toEqual(charts);
  });

  it("per-context sugar rows give each context its own average", () => {
    const data = reportData(member({ id: "p" }), [], sugarDay, today, start);
    expect(data.measurements.filter((m) => m.kind === "blood_sugar").map((m) => [m.label, m.stats.mean])).toEqual([
      ["血糖（空腹）", 6.8],
      ["血糖（餐后）", 9.2],
      ["血糖（其他/未注明）", 5.0],
    ]);
  });

  // Who counts as a child: under 18 on the summary's date by the birth date; without one, a member entered as 子女.
  it.each([
    ["2010-12-17", "self", true],
    ["2008-12-16", "child", false],
    ["2008-12-17", "self", true],
    ["", "child", true],
    ["", "self", false],
  ])("born %j as %s: child %s", (birth_date, relationship, child) => {
    expect(isChild(member({ id: "x", birth_date, relationship }), today)).toBe(child);
  });

  it("the sheet of a child's fever: the latest weight and height up top, a row per measured field, nothing for the rest", () => {
    const child = member({ id: "c", name: "王小雨", birth_date: "2019-06-01", relationship: "child" });
    render(<SummarySheet member={child} records={[]} readings={feverVisit} today={today} days={30} />);
    const sheet = screen.getByRole("article", { name: "就诊摘要" });
    expect(screen.getByLabelText("儿童体重身高").textContent).toBe("最近体重：18.6 kg（2026-12-15）最近身高：112 cm（2026-06-01）");
    const rows = within(sheet).getAllByRole("row").slice(1).map((row) => [...row.children].map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["体温", "°C", "2", "37", "38.9", "38", "1"],
      ["血氧", "%", "1", "96", "96", "96", "0"],
      ["体重", "kg", "1", "18.6", "18.6", "18.6", "—"],
    ]);
    expect(within(sheet).getAllByRole("figure").map((f) => f.querySelector("figcaption")?.textContent)).toEqual(["体温（°C）", "血氧（%）", "体重（kg）"]);
    expect(sheet.textContent).not.toMatch(/血压|心率|血糖/);
  });

  it("a child's summary gives the latest weight and height up to its date, whatever the period, with their dates", () => {
    const child = member({ id: "c", birth_date: "2019-06-01", relationship: "child" });
    const later = vital({ id: "future", date: "2026-12-20", weight: 30 });
    const data = reportData(child, [], [...feverVisit, later], today, start);
    expect(data.growth).toEqual({ weight: { value: 18.6, date: "2026-12-15" }, height: { value: 112, date: "2026-06-01" } });
    expect(reportData(child, [], [], today, start).growth).toEqual({ weight: null, height: null });
    expect(reportData(member({ id: "a", birth_date: "1980-01-01" }), [], feverVisit, today, start).growth).toBeNull();
  });
});

async function openSummary(labs: Handlers = {}) {
  const shell = { print: vi.fn(async () => {}), savePdf: vi.fn(async () => {}) };
  (window as { kinfolioShell?: unknown }).kinfolioShell = shell;
  installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "李国强", birth_date: "1950-03-01" })],
    get_records: () => [
      record({ id: "a", record_type: "allergy", title: "青霉素", content: "皮疹" }),
      record({ id: "m", record_type: "medication", title: "氨氯地平", content: "每日一次 5mg" }),
    ],
    get_vitals: () => [vital({ date: new Date().toISOString().slice(0, 10), systolic: 128, diastolic: 82 })],
    get_medications: () => [],
    get_dose_log: () => [],
    ...labs,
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

describe("print view: lab results", () => {
  it("adds the period's flagged results and its lab results as tables, last", async () => {
    const today = new Date();
    const day = (back: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - back).toLocaleDateString("sv");
    await openSummary({
      get_lab_catalogue: () => shippedCatalogue,
      get_lab_panels: () => [
        labPanel({ id: "n", date: day(3), hospital: "协和医院" }, [["tc", "5.8", "mmol/L", "3.1-5.2", "high"], ["tg", "1.2", "mmol/L", "", ""]]),
        labPanel({ id: "o", date: day(400) }, [["ldl_c", "4.5", "mmol/L", "<3.4", "high"]]),
      ],
    });
    const sheet = screen.getByRole("article", { name: "就诊摘要" });
    const headings = within(sheet).getAllByRole("heading", { level: 2 }).map((h) => h.textContent);
    expect(headings.slice(-2)).toEqual(["近期化验异常", "近 30 天化验结果"]);
    const abnormal = within(sheet).getByRole("table", { name: "近期化验异常" });
    expect([...abnormal.querySelectorAll("tbody tr")].map((tr) => tr.textContent)).toEqual([`${day(3)}总胆固醇 TC5.8 ↑mmol/L3.1-5.2`]);
    const all = within(sheet).getByRole("table", { name: "近 30 天化验结果" });
    expect([...all.querySelectorAll("tbody tr")].map((tr) => tr.textContent)).toEqual([
      `${day(3)}总胆固醇 TC5.8 ↑mmol/L3.1-5.2`,
      `${day(3)}甘油三酯 TG1.2mmol/L<1.7`,
    ]);
  });

  it("leaves the lab sections out without results in the period, and says so when they cannot be read", async () => {
    await openSummary({ get_lab_catalogue: () => shippedCatalogue, get_lab_panels: () => [] });
    expect(screen.getByRole("article", { name: "就诊摘要" }).textContent).not.toContain("化验");
    cleanup();
    await openSummary({
      get_lab_catalogue: () => shippedCatalogue,
      get_lab_panels: () => {
        throw new Error("数据库忙");
      },
    });
    expect(screen.getByRole("article", { name: "就诊摘要" }).textContent).toContain("未能读取化验结果");
  });
});
