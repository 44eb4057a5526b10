import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { DuePage } from "./DuePage";
import { installFakeCore, member } from "../../testing/fake-core";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { DueItem, RecurringItem } from "../../types";

function item(fields: Partial<DueItem> & { key: string }): DueItem {
  return {
    member_id: "kid",
    title: fields.key,
    due_date: "2025-03-31",
    state: "later",
    source: "schedule",
    done_date: "",
    not_applicable: false,
    rescheduled: false,
    recurring_id: "",
    ...fields,
  };
}

/** A stand-in core keeping the schedule changes and recurring items it is given, answering a due list from them. */
async function renderDue(schedule: DueItem[]) {
  const overrides = new Map<string, { notApplicable: boolean; dueDate: string }>();
  let recurring: RecurringItem[] = [];
  const core = installFakeCore({
    get_all_members: () => [member({ id: "kid", name: "李小雨", birth_date: "2025-01-31" })],
    get_recurring_items: () => recurring,
    create_recurring_item: (args) => {
      recurring = [...recurring, args.item];
      return null;
    },
    update_recurring_item: () => null,
    delete_recurring_item: () => null,
    set_schedule_override: (args) => {
      overrides.set(args.itemKey, { notApplicable: args.notApplicable, dueDate: args.dueDate });
      return null;
    },
    get_due_items: () => [
      ...schedule.map((entry) => {
        const change = overrides.get(entry.key);
        if (!change) return entry;
        return {
          ...entry,
          not_applicable: change.notApplicable,
          state: change.notApplicable ? ("done" as const) : entry.state,
          due_date: change.dueDate || entry.due_date,
          rescheduled: change.dueDate !== "",
        };
      }),
      ...recurring.map((entry) =>
        item({ key: `recurring:${entry.id}`, title: entry.title, source: "recurring", due_date: entry.start_date, recurring_id: entry.id }),
      ),
    ],
  });
  usePageStore.setState({ currentMemberId: "kid" });
  render(
    <>
      <DuePage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

const scheduleRows = () => within(screen.getByRole("region", { name: "接种计划" })).getAllByRole("listitem");

describe("due page", () => {
  it("shows each dose with its state in words and the notice under the schedule", async () => {
    await renderDue([
      item({ key: "schedule:乙肝:1", title: "乙肝疫苗 第1剂", state: "done", done_date: "2025-01-31", due_date: "2025-01-31" }),
      item({ key: "schedule:乙肝:2", title: "乙肝疫苗 第2剂", state: "overdue", due_date: "2025-02-28" }),
      item({ key: "schedule:百白破:1", title: "百白破疫苗 第1剂", state: "due_soon" }),
      item({ key: "schedule:麻腮风:1", title: "麻腮风疫苗 第1剂", state: "later", due_date: "2025-09-30" }),
    ]);
    expect(screen.getByText("参考国家免疫规划程序，以接种单位通知为准")).toBeTruthy();
    const rows = scheduleRows();
    expect(rows.map((row) => row.querySelector("[data-state]")?.textContent)).toEqual(["已完成", "已逾期", "即将到期", "以后"]);
    expect(rows[0].textContent).toContain("已于 2025-01-31 完成");
    // A dose already done offers neither change.
    expect(within(rows[0]).queryByRole("button")).toBeNull();
  });

  it("marks a dose 不适用 and back, and the list is read again each time", async () => {
    const core = await renderDue([item({ key: "schedule:卡介苗:1", title: "卡介苗", state: "overdue" })]);
    await act(async () => fireEvent.click(within(scheduleRows()[0]).getByRole("button", { name: "不适用" })));
    expect(core.callsOf("set_schedule_override").at(-1)?.args).toMatchObject({
      memberId: "kid",
      itemKey: "schedule:卡介苗:1",
      notApplicable: true,
      dueDate: "",
    });
    expect(scheduleRows()[0].querySelector("[data-state]")?.textContent).toBe("不适用");
    await act(async () => fireEvent.click(within(scheduleRows()[0]).getByRole("button", { name: "恢复" })));
    expect(core.callsOf("set_schedule_override").at(-1)?.args.notApplicable).toBe(false);
    expect(scheduleRows()[0].querySelector("[data-state]")?.textContent).toBe("已逾期");
  });

  it("gives a dose another date typed as a family writes it, and takes it back to the schedule's", async () => {
    const core = await renderDue([item({ key: "schedule:百白破:1", title: "百白破疫苗 第1剂", due_date: "2025-03-31" })]);
    fireEvent.click(within(scheduleRows()[0]).getByRole("button", { name: "改日期" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("新的日期"), { target: { value: "２０２５年４月２０日" } });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "保存" })));
    expect(core.callsOf("set_schedule_override").at(-1)?.args).toMatchObject({ notApplicable: false, dueDate: "2025-04-20" });
    expect(scheduleRows()[0].textContent).toContain("2025-04-20（已改期）");

    fireEvent.click(within(scheduleRows()[0]).getByRole("button", { name: "改日期" }));
    await act(async () => fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "恢复为计划日期" })));
    expect(core.callsOf("set_schedule_override").at(-1)?.args.dueDate).toBe("");
    expect(scheduleRows()[0].textContent).toContain("2025-03-31");
  });

  it("refuses a date that is not one and stores nothing", async () => {
    const core = await renderDue([item({ key: "schedule:百白破:1" })]);
    fireEvent.click(within(scheduleRows()[0]).getByRole("button", { name: "改日期" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("新的日期"), { target: { value: "2025年2月30日" } });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "保存" })));
    expect(core.callsOf("set_schedule_override")).toHaveLength(0);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("adds a recurring item from a suggestion, yearly in its month, and lists it with its next date", async () => {
    const core = await renderDue([]);
    expect(screen.getByText("接种计划只为填写了出生日期、未满 7 岁的成员列出。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "新增定期事项" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "流感疫苗" }));
    fireEvent.change(within(dialog).getByLabelText("首次到期日（尚无记录时）"), { target: { value: "2025年9月1日" } });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "保存" })));
    const created = core.callsOf("create_recurring_item").at(-1)?.args.item;
    expect(created).toMatchObject({ member_id: "kid", title: "流感疫苗", every_months: 12, in_month: 9, start_date: "2025-09-01" });
    expect(created?.id).not.toBe("");
    await act(async () => {});
    const region = screen.getByRole("region", { name: "定期事项" });
    expect(region.textContent).toContain("流感疫苗");
    expect(region.textContent).toContain("每年 9 月");
    expect(region.textContent).toContain("下次 2025-09-01");
  });

  it("does not save a recurring item without a name", async () => {
    const core = await renderDue([]);
    fireEvent.click(screen.getByRole("button", { name: "新增定期事项" }));
    await act(async () => fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "保存" })));
    expect(core.callsOf("create_recurring_item")).toHaveLength(0);
    expect(screen.getByText("请填写名称")).toBeTruthy();
  });
});
