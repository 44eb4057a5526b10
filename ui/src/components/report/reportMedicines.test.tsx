import { describe, expect, it } from "vitest";
import { render, screen, within } from "@testing-library/react";
import { EmergencyCard } from "./EmergencyCard";
import { SummarySheet } from "./SummarySheet";
import { medication, member, record } from "../../testing/fake-core";
import type { DoseLogEntry } from "../../lib/medications";
import { UNPLANNED_RECORDS_HEADING } from "./reportMedicines";

const TODAY = "2026-12-16";
const grandpa = member({ id: "m1", name: "李国强", birth_date: "1948-05-02" });

// Grandpa's medicines: one current plan made from a 常用药 record, one
// stopped last month (its record's title still says so), one stopped half a
// year ago, one that starts next week, and a 常用药 record never made a plan.
const plans = [
  medication({ id: "amlo", name: "氨氯地平", dose: "5 mg", times: ["08:00"], start_date: "2026-11-01", reason: "高血压", source_record_id: "r-amlo" }),
  medication({ id: "nife", name: "硝苯地平", dose: "10 mg", times: ["08:00", "20:00"], start_date: "2026-01-01", stop_date: "2026-11-01", stop_reason: "换用氨氯地平", source_record_id: "r-nife" }),
  medication({ id: "old", name: "阿托伐他汀", start_date: "2025-01-01", stop_date: "2026-06-01" }),
  medication({ id: "next", name: "二甲双胍", start_date: "2026-12-23" }),
];
const records = [
  record({ id: "r-amlo", record_type: "medication", title: "苯磺酸氨氯地平片", date: "2026-11-01" }),
  record({ id: "r-nife", record_type: "medication", title: "硝苯地平（已停用）", date: "2026-01-01" }),
  record({ id: "r-calcium", record_type: "medication", title: "钙尔奇 D", date: "2025-06-16", content: "每日一片" }),
  record({ id: "r-pen", record_type: "allergy", title: "青霉素" }),
];

const line = (card: HTMLElement, label: string) =>
  Array.from(card.querySelectorAll("p, div"))
    .map((element) => element.textContent ?? "")
    .filter((text) => text.startsWith(`${label}：`))
    .sort((a, b) => a.length - b.length)[0];

describe("medicines on the emergency card", () => {
  it.each([false, true])("lists only the current plans with dose and schedule, and the records no plan came from apart (wallet %s)", (wallet) => {
    render(<EmergencyCard member={grandpa} records={records} plans={plans} today={TODAY} wallet={wallet} />);
    const card = screen.getByRole("article");
    expect(line(card, "当前用药")).toBe("当前用药：氨氯地平 5 mg（每天 08:00）");
    expect(line(card, UNPLANNED_RECORDS_HEADING)).toBe(`${UNPLANNED_RECORDS_HEADING}：钙尔奇 D`);
    expect(card.textContent).not.toContain("硝苯地平");
    expect(card.textContent).not.toContain("阿托伐他汀");
    expect(card.textContent).not.toContain("二甲双胍");
  });

  it("says 无 when every plan is stopped, and keeps listing the 常用药 records of a member without plans", () => {
    const { unmount } = render(<EmergencyCard member={grandpa} records={records} plans={[plans[1]]} today={TODAY} wallet={false} />);
    expect(line(screen.getByRole("article"), "当前用药")).toBe("当前用药：无");
    unmount();
    render(<EmergencyCard member={grandpa} records={records} plans={[]} today={TODAY} wallet={false} />);
    expect(line(screen.getByRole("article"), "当前用药")).toBe("当前用药：苯磺酸氨氯地平片、硝苯地平（已停用）、钙尔奇 D");
  });
});

describe("medicines in the summary", () => {
  const log: DoseLogEntry[] = [
    ...["2026-12-13", "2026-12-14", "2026-12-15"].map((date) => ({
      medication_id: "amlo",
      scheduled_at: `${date}T08:00`,
      status: "taken" as const,
      recorded_at: "x",
    })),
    { medication_id: "amlo", scheduled_at: "2026-12-16T08:00", status: "missed", recorded_at: "" },
    { medication_id: "amlo", scheduled_at: "2026-11-20T08:00", status: "missed", recorded_at: "" },
  ];

  const table = (heading: string) => {
    const title = screen.getByRole("heading", { name: heading });
    return within(title.parentElement!)
      .getAllByRole("row")
      .slice(1)
      .map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent));
  };

  it("has the current plans with their adherence over the period, those stopped in 90 days, and the records apart", () => {
    const { rerender } = render(
      <SummarySheet member={grandpa} records={records} readings={[]} plans={plans} doseLog={log} today={TODAY} days={30} />,
    );
    expect(table("当前用药")).toEqual([["氨氯地平", "5 mg · 每天 08:00", "高血压", "已服 3 / 5 次（60%）"]]);
    expect(table("近 90 天停用")).toEqual([["硝苯地平", "10 mg · 每天 08:00、20:00", "2026-11-01", "换用氨氯地平"]]);
    expect(table(UNPLANNED_RECORDS_HEADING)).toEqual([["2025-06-16", "钙尔奇 D", "每日一片"]]);
    // A week's summary counts the week's doses only.
    rerender(<SummarySheet member={grandpa} records={records} readings={[]} plans={plans} doseLog={log} today={TODAY} days={7} />);
    expect(table("当前用药")[0][3]).toBe("已服 3 / 4 次（75%）");
  });

  it("without plans lists the 常用药 records as the current medications, as before", () => {
    render(<SummarySheet member={grandpa} records={records} readings={[]} plans={[]} doseLog={[]} today={TODAY} days={30} />);
    expect(table("当前用药").map((row) => row[1])).toEqual(["苯磺酸氨氯地平片", "硝苯地平（已停用）", "钙尔奇 D"]);
    expect(screen.queryByRole("heading", { name: "近 90 天停用" })).toBeNull();
  });
});
