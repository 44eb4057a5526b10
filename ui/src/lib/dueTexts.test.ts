import { describe, expect, it } from "vitest";
import { member } from "../testing/fake-core";
import type { DueItem } from "../types";
import { dueDistance, intervalText, itemBadge, upcomingItems } from "./dueTexts";

function item(fields: Partial<DueItem> & { key: string }): DueItem {
  return {
    member_id: "m1",
    title: fields.key,
    due_date: "2025-03-20",
    state: "later",
    source: "schedule",
    done_date: "",
    not_applicable: false,
    rescheduled: false,
    recurring_id: "",
    ...fields,
  };
}

describe("due texts", () => {
  it("lists only what is overdue or due soon, the overdue first, each by date, then by the family's order", () => {
    const family = [member({ id: "mum" }), member({ id: "kid" })];
    const items = [
      item({ key: "later", state: "later", due_date: "2025-01-01" }),
      item({ key: "done", state: "done", due_date: "2025-01-01" }),
      item({ key: "soon-kid", state: "due_soon", due_date: "2025-03-25", member_id: "kid" }),
      item({ key: "soon-mum", state: "due_soon", due_date: "2025-03-25", member_id: "mum" }),
      item({ key: "soon-first", state: "due_soon", due_date: "2025-03-21", member_id: "kid" }),
      item({ key: "overdue-late", state: "overdue", due_date: "2025-03-01" }),
      item({ key: "overdue-early", state: "overdue", due_date: "2025-02-01" }),
    ];
    expect(upcomingItems(items, family).map((entry) => entry.key)).toEqual([
      "overdue-early",
      "overdue-late",
      "soon-first",
      "soon-mum",
      "soon-kid",
    ]);
  });

  it.each([
    ["2025-03-20", "2025-03-20", "今天到期"],
    ["2025-03-20", "2025-03-23", "还有 3 天"],
    ["2025-03-20", "2025-03-08", "已逾期 12 天"],
    ["2024-02-28", "2024-03-01", "还有 2 天"], // across a leap day
    ["2025-03-30", "2025-03-31", "还有 1 天"], // across the change to summer time where there is one
  ])("on %s a date %s reads %s", (today, date, text) => {
    expect(dueDistance(today, date)).toBe(text);
  });

  it.each([
    [6, 0, "每 6 个月"],
    [12, 0, "每年"],
    [24, 0, "每 24 个月"],
    [12, 9, "每年 9 月"],
    [6, 10, "每年 10 月"],
  ])("every %d months in month %d reads %s", (every_months, in_month, text) => {
    expect(intervalText({ every_months, in_month })).toBe(text);
  });

  it("says 不适用 for a dose marked so whatever its state, else the state's word", () => {
    expect(itemBadge({ state: "done", not_applicable: true })).toBe("不适用");
    expect(itemBadge({ state: "overdue", not_applicable: false })).toBe("已逾期");
    expect(itemBadge({ state: "due_soon", not_applicable: false })).toBe("即将到期");
    expect(itemBadge({ state: "later", not_applicable: false })).toBe("以后");
    expect(itemBadge({ state: "done", not_applicable: false })).toBe("已完成");
  });
});
