import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MedicationsPage } from "./MedicationsPage";
import { installFakeCore, medication, member, record } from "../../testing/fake-core";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { DoseLogEntry, Medication } from "../../lib/medications";
import type { MedicalRecord } from "../../types";

const TODAY = "2026-03-08";

function dose(medication_id: string, scheduled_at: string, status: DoseLogEntry["status"]): DoseLogEntry {
  return { medication_id, scheduled_at, status, recorded_at: status === "pending" || status === "missed" ? "" : "x" };
}

async function renderPage(state: { plans: Medication[]; log?: DoseLogEntry[]; records?: MedicalRecord[] }) {
  let plans = [...state.plans];
  const log = state.log ?? [];
  const core = installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "李国强" })],
    get_medications: () => plans,
    get_dose_log: () => log,
    get_records: () => state.records ?? [],
    create_medication: (args) => {
      plans = [args.medication, ...plans];
      return null;
    },
    update_medication: (args) => {
      plans = plans.map((plan) => (plan.id === args.medication.id ? args.medication : plan));
      return null;
    },
    delete_medication: (args) => {
      plans = plans.filter((plan) => plan.id !== args.id);
      return 7;
    },
    restore_deleted_item: () => null,
    record_dose: () => null,
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(
    <>
      <MedicationsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

const section = (name: string) => screen.getByRole("region", { name });
const click = async (scope: HTMLElement, name: string | RegExp) => {
  fireEvent.click(within(scope).getByRole("button", { name }));
  await act(async () => {});
};

describe("medicines page", () => {
  it("deletes a plan at once and 撤销 puts it back from the deleted items", async () => {
    const core = await renderPage({ plans: [medication({ id: "a", name: "氨氯地平" })] });
    fireEvent.click(within(section("当前用药")).getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(core.callsOf("delete_medication").map((c) => c.args)).toEqual([{ id: "a" }]);
    expect(screen.getByText("已删除用药计划“氨氯地平”及其服药记录。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "撤销" }));
    await act(async () => {});
    expect(core.callsOf("restore_deleted_item").map((c) => c.args)).toEqual([{ id: 7 }]);
  });

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 8, 12, 0));
  });
  afterEach(() => vi.useRealTimers());

  it("shows today's doses with their states and records 已服用 or 跳过 for the dose pressed", async () => {
    const core = await renderPage({
      plans: [medication({ id: "a", name: "氨氯地平", dose: "5 mg", times: ["08:00", "20:00"] })],
      log: [
        dose("a", "2026-03-07T20:00", "missed"),
        dose("a", `${TODAY}T08:00`, "taken"),
        dose("a", `${TODAY}T20:00`, "pending"),
      ],
    });
    expect(core.callsOf("get_dose_log").map((c) => c.args)).toEqual([{ memberId: "m1", from: "2026-02-07", to: TODAY }]);
    const today = section("今日服药");
    expect(within(today).getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "08:00氨氯地平5 mg已服用已服用跳过",
      "20:00氨氯地平5 mg待服已服用跳过",
    ]);
    expect((within(today).getByRole("button", { name: "氨氯地平 08:00 已服用" }) as HTMLButtonElement).disabled).toBe(true);
    await click(today, "氨氯地平 20:00 已服用");
    await click(today, "氨氯地平 08:00 跳过");
    expect(core.callsOf("record_dose").map((c) => c.args)).toEqual([
      { medicationId: "a", scheduledAt: `${TODAY}T20:00`, status: "taken" },
      { medicationId: "a", scheduledAt: `${TODAY}T08:00`, status: "skipped" },
    ]);
    // The log is read again after each.
    expect(core.callsOf("get_dose_log")).toHaveLength(3);
    // The calendar: yesterday missed, today still open, a day without doses.
    const calendar = screen.getByRole("list", { name: "每日服药情况" });
    const days = within(calendar).getAllByRole("listitem");
    expect(days).toHaveLength(30);
    expect(days[28].getAttribute("aria-label")).toBe("3月7日 漏服：已服 0，漏服 1");
    expect(days[29].getAttribute("aria-label")).toBe("3月8日 待服：已服 1，漏服 0");
    expect(days[0].getAttribute("aria-label")).toBe("2月7日 无服药安排");
  });

  it("lists current and stopped plans apart, and 停用 stops a plan today unless told otherwise, with its reason", async () => {
    const core = await renderPage({
      plans: [
        medication({ id: "a", name: "氨氯地平", dose: "5 mg", reason: "高血压" }),
        medication({ id: "b", name: "硝苯地平", start_date: "2026-02-01", stop_date: "2026-03-01", stop_reason: "换药" }),
        medication({ id: "c", name: "布洛芬", as_needed: true, times: [] }),
      ],
      log: [dose("a", "2026-03-06T08:00", "taken"), dose("a", "2026-03-07T08:00", "missed")],
    });
    const current = section("当前用药");
    expect(within(current).getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "氨氯地平5 mg · 每天 08:00自 2026-01-01 起 · 高血压 · 近 30 天已服 1 / 2 次停用",
      "布洛芬按需服用自 2026-01-01 起服用一次停用",
    ]);
    expect(within(section("已停用")).getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "硝苯地平每天 08:002026-02-01 至 2026-03-01 停用 · 换药",
    ]);

    fireEvent.click(within(current).getAllByRole("button", { name: "停用" })[0]);
    await act(async () => {});
    const dialog = screen.getByRole("dialog", { name: "停用“氨氯地平”" });
    expect((within(dialog).getByLabelText("停用日期（当天起不再服用）") as HTMLInputElement).value).toBe(TODAY);
    fireEvent.change(within(dialog).getByLabelText("停用原因"), { target: { value: "血压已稳定" } });
    await click(dialog, "停用");
    const [update] = core.callsOf("update_medication");
    expect(update.args.medication).toMatchObject({ id: "a", stop_date: TODAY, stop_reason: "血压已稳定" });
    expect(within(section("已停用")).getAllByRole("listitem")).toHaveLength(2);

    // A stop date before the start is refused in the dialog.
    fireEvent.click(within(section("当前用药")).getByRole("button", { name: "停用" }));
    await act(async () => {});
    const again = screen.getByRole("dialog", { name: "停用“布洛芬”" });
    fireEvent.change(within(again).getByLabelText("停用日期（当天起不再服用）"), { target: { value: "2025年12月31日" } });
    await click(again, "停用");
    expect(again.textContent).toContain("停用日期不能早于开始日期");
    expect(core.callsOf("update_medication")).toHaveLength(1);
  });

  it("turns a 常用药 record not yet made a plan into one in one step", async () => {
    const core = await renderPage({
      plans: [medication({ id: "a", name: "二甲双胍", source_record_id: "r-linked" })],
      records: [
        record({ id: "r-old", record_type: "medication", title: "硝苯地平", date: "2025-11-02", doctor: "王医生", content: "饭后" }),
        record({ id: "r-linked", record_type: "medication", title: "二甲双胍" }),
      ],
    });
    expect(core.callsOf("get_records").map((c) => c.args)).toEqual([{ memberId: "m1", recordType: "medication" }]);
    const records = section("健康档案中的常用药记录");
    expect(within(records).getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "硝苯地平2025-11-02转为用药计划",
    ]);
    await click(records, "转为用药计划");
    const editor = screen.getByRole("dialog", { name: "为 李国强 新增用药计划" });
    expect((within(editor).getByLabelText("药名") as HTMLInputElement).value).toBe("硝苯地平");
    await click(editor, "保存");
    const [create] = core.callsOf("create_medication");
    expect(create.args.medication).toMatchObject({
      member_id: "m1",
      name: "硝苯地平",
      start_date: "2025-11-02",
      prescriber: "王医生",
      notes: "饭后",
      times: ["08:00"],
      source_record_id: "r-old",
    });
    expect(screen.queryByRole("region", { name: "健康档案中的常用药记录" })).toBeNull();
  });

  it("reads times and days as a family types them, and saves nothing while a time or a choice is wrong", async () => {
    const core = await renderPage({ plans: [] });
    fireEvent.click(screen.getByRole("button", { name: "新增用药计划" }));
    await act(async () => {});
    const editor = screen.getByRole("dialog", { name: "为 李国强 新增用药计划" });
    fireEvent.change(within(editor).getByLabelText("药名"), { target: { value: "阿司匹林" } });
    fireEvent.change(within(editor).getByLabelText("每次剂量"), { target: { value: "１００ mg" } });
    fireEvent.change(within(editor).getByLabelText("第 1 次"), { target: { value: "８点半" } });
    await click(editor, "添加服药时间");
    fireEvent.change(within(editor).getByLabelText("第 2 次"), { target: { value: "25:00" } });
    fireEvent.change(within(editor).getByLabelText("服用方式"), { target: { value: "weekdays" } });
    await click(editor, "周一"); // chosen first; pressed again it stays, the only day left
    expect(within(editor).getByRole("button", { name: "周一" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.change(within(editor).getByLabelText("开始日期"), { target: { value: "2026年3月8日" } });
    await click(editor, "保存");
    expect(editor.textContent).toContain("请输入有效的时间，如 08:00");
    expect(core.callsOf("create_medication")).toHaveLength(0);

    fireEvent.change(within(editor).getByLabelText("第 2 次"), { target: { value: "晚上9点" } });
    await click(editor, "周五");
    await click(editor, "周三");
    await click(editor, "周一");
    await click(editor, "保存");
    const [create] = core.callsOf("create_medication");
    expect(create.args.medication).toMatchObject({
      name: "阿司匹林",
      dose: "１００ mg",
      times: ["08:30", "21:00"],
      weekdays: [3, 5],
      every_days: 1,
      as_needed: false,
      start_date: TODAY,
    });
    expect(create.args.medication.id).not.toBe("");
  });
});
