import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { DeletedItemsCard } from "./DeletedItemsCard";
import { installFakeCore, labPanel, medication, member, record, vital, type Handlers } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { DeletedItem } from "../../types";

// Deleted at 17:30 local time on 2026-12-01, whatever the machine's time zone.
const deletedAt = new Date(2026, 11, 1, 17, 30).toISOString();

function item(fields: Partial<DeletedItem> & Pick<DeletedItem, "id" | "kind">): DeletedItem {
  return {
    item_id: "x",
    member_id: "m1",
    member_name: "外婆",
    deleted_at: deletedAt,
    days_left: 30,
    vital_count: 0,
    record_count: 0,
    vital: null,
    record: null,
    medication: null,
    lab_panel_count: 0,
    lab_panel: null,
    attachment_count: 0,
    attachment_bytes: 0,
    ...fields,
  };
}

const grandma = item({ id: 3, kind: "member", item_id: "m1", vital_count: 712, record_count: 5 });
const pressure = item({
  id: 2,
  kind: "vital",
  item_id: "v1",
  days_left: 29,
  vital: vital({ date: "2026-11-30", time: "07:30", systolic: 120, diastolic: 80 }),
  vital_count: 1,
});
const panel = item({
  id: 4,
  kind: "lab_panel",
  item_id: "p1",
  lab_panel: labPanel({ title: "肝功能", date: "2026-11-20" }),
  lab_panel_count: 1,
});
const aunt = item({ id: 5, kind: "member", item_id: "m2", member_name: "姨妈", vital_count: 0, record_count: 1, lab_panel_count: 2 });
const allergy = item({
  id: 1,
  kind: "record",
  item_id: "r1",
  days_left: 1,
  record: record({ record_type: "allergy", title: "青霉素", date: "2020-01-01" }),
  record_count: 1,
});

const plan = item({
  id: 0,
  kind: "medication",
  item_id: "p1",
  days_left: 12,
  medication: medication({ id: "p1", name: "氨氯地平", dose: "5 mg", start_date: "2026-03-01" }),
});

/** The card over a fake core holding `kept`; restore_deleted_item and discard_deleted_item take items out of it. */
async function renderCard(kept: DeletedItem[], handlers: Handlers = {}) {
  let list = [...kept];
  const core = installFakeCore({
    list_deleted_items: () => list,
    restore_deleted_item: (args) => {
      list = list.filter((entry) => entry.id !== args.id);
      return null;
    },
    discard_deleted_item: (args) => {
      list = list.filter((entry) => entry.id !== args.id);
      return null;
    },
    get_all_members: () => [member({ id: "m1", name: "外婆", is_default: true })],
    ...handlers,
  });
  render(<DeletedItemsCard />);
  await act(async () => {});
  return core;
}

const rows = () => within(screen.getByRole("list", { name: "最近删除" })).getAllByRole("listitem");

describe("最近删除 card", () => {
  it("lists what was deleted, whose it was, when, and the days left", async () => {
    await renderCard([grandma, pressure, allergy, plan]);
    expect(rows().map((row) => row.textContent)).toEqual([
      "成员 外婆（712 条体征记录、5 条健康档案）外婆 · 删除于 2026-12-01 17:30 · 还剩 30 天恢复永久删除",
      "体征记录 2026-11-30 07:30：血压：120/80 mmHg外婆 · 删除于 2026-12-01 17:30 · 还剩 29 天恢复永久删除",
      "过敏记录“青霉素” 2020-01-01外婆 · 删除于 2026-12-01 17:30 · 还剩 1 天恢复永久删除",
      "用药计划“氨氯地平” 5 mg（自 2026-03-01 起，含服药记录）外婆 · 删除于 2026-12-01 17:30 · 还剩 12 天恢复永久删除",
    ]);
  });

  it("names a deleted lab panel by its title and date, and counts a member's panels when she had any", async () => {
    await renderCard([panel, aunt]);
    expect(rows().map((row) => row.textContent)).toEqual([
      "化验单“肝功能” 2026-11-20外婆 · 删除于 2026-12-01 17:30 · 还剩 30 天恢复永久删除",
      "成员 姨妈（0 条体征记录、1 条健康档案、2 张化验单）姨妈 · 删除于 2026-12-01 17:30 · 还剩 30 天恢复永久删除",
    ]);
  });

  it("says how many files an item keeps and the space they take, when it keeps any", async () => {
    await renderCard([{ ...panel, attachment_count: 2, attachment_bytes: 3 * 1024 * 1024 }, aunt]);
    expect(rows().map((row) => row.querySelector("span + span")?.textContent)).toEqual([
      "外婆 · 删除于 2026-12-01 17:30 · 还剩 30 天 · 含附件 2 个（3.0 MB）",
      "姨妈 · 删除于 2026-12-01 17:30 · 还剩 30 天",
    ]);
  });

  it("says when nothing was deleted, and what went wrong when the list cannot be read", async () => {
    await renderCard([]);
    expect(screen.getByText("最近 30 天内没有删除的内容")).toBeTruthy();
    await renderCard([], {
      list_deleted_items: () => {
        throw new Error("数据库错误: disk I/O error");
      },
    });
    expect(screen.getByText("数据库错误: disk I/O error")).toBeTruthy();
  });

  it("恢复 puts the item back, reads the list and the family again and says so", async () => {
    const core = await renderCard([grandma, pressure]);
    fireEvent.click(screen.getByRole("button", { name: "恢复 成员 外婆（712 条体征记录、5 条健康档案）" }));
    await act(async () => {});
    expect(core.callsOf("restore_deleted_item")).toEqual([{ cmd: "restore_deleted_item", args: { id: 3 } }]);
    expect(core.callsOf("list_deleted_items")).toHaveLength(2);
    expect(rows()).toHaveLength(1);
    expect(usePageStore.getState().members.map((m) => m.id)).toEqual(["m1"]);
    expect(screen.getByRole("status").textContent).toBe("已恢复：成员 外婆（712 条体征记录、5 条健康档案）");
  });

  it("a refusal from the core shows its reason and keeps the item listed", async () => {
    const refusal = "无法恢复: 所属成员“外婆”已被删除，请先在最近删除中恢复该成员";
    const core = await renderCard([pressure], {
      restore_deleted_item: () => {
        throw new Error(refusal);
      },
    });
    fireEvent.click(within(rows()[0]!).getByRole("button", { name: /^恢复/ }));
    await act(async () => {});
    expect(usePageStore.getState().error).toBe(refusal);
    expect(rows()).toHaveLength(1);
    expect(screen.queryByRole("status")).toBeNull();
    expect(core.callsOf("get_all_members")).toEqual([]);
  });

  it("永久删除 asks first: 取消 sends nothing, 永久删除 forgets the item", async () => {
    const core = await renderCard([allergy, pressure]);
    const discard = within(rows()[0]!).getByRole("button", { name: "永久删除 过敏记录“青霉素” 2020-01-01" });
    fireEvent.click(discard);
    const ask = screen.getByRole("alertdialog", { name: "永久删除" });
    expect(ask.textContent).toContain("永久删除“过敏记录“青霉素” 2020-01-01”？永久删除后无法恢复。");
    fireEvent.click(within(ask).getByRole("button", { name: "取消" }));
    expect(core.callsOf("discard_deleted_item")).toEqual([]);
    fireEvent.click(discard);
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "永久删除" }));
    await act(async () => {});
    expect(core.callsOf("discard_deleted_item")).toEqual([{ cmd: "discard_deleted_item", args: { id: 1 } }]);
    expect(core.callsOf("restore_deleted_item")).toEqual([]);
    expect(rows().map((row) => row.textContent)).toEqual([expect.stringContaining("体征记录 2026-11-30")]);
  });
});
