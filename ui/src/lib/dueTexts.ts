// What the due list's items say: their states in words, the order the
// dashboard lists them in, and a recurring item's interval in words.
import type { DueItem, DueState, FamilyMember, RecurringItem } from "../types";

/** The line under the vaccination schedule. */
export const scheduleNotice = "参考国家免疫规划程序，以接种单位通知为准";

export const stateLabels: Record<DueState, string> = {
  done: "已完成",
  due_soon: "即将到期",
  overdue: "已逾期",
  later: "以后",
};

/** The badge of an item: 不适用 for a dose marked so, else its state's word. */
export function itemBadge(item: Pick<DueItem, "state" | "not_applicable">): string {
  return item.not_applicable ? "不适用" : stateLabels[item.state];
}

/** The data-state attribute the badge's colour is picked by. */
export function badgeKind(item: Pick<DueItem, "state" | "not_applicable">): string {
  return item.not_applicable ? "not_applicable" : item.state;
}

/**
 * What the dashboard's 近期待办 lists: the items overdue or due soon, of every
 * member, the overdue first, each group by due date (then by member, in the
 * family's order, then by title).
 */
export function upcomingItems(items: readonly DueItem[], members: readonly FamilyMember[]): DueItem[] {
  const rank = (item: DueItem) => (item.state === "overdue" ? 0 : 1);
  const memberIndex = new Map(members.map((member, index) => [member.id, index]));
  return items
    .filter((item) => item.state === "overdue" || item.state === "due_soon")
    .slice()
    .sort(
      (a, b) =>
        rank(a) - rank(b) ||
        a.due_date.localeCompare(b.due_date) ||
        (memberIndex.get(a.member_id) ?? 0) - (memberIndex.get(b.member_id) ?? 0) ||
        a.title.localeCompare(b.title),
    );
}

/** "每 6 个月", "每年 9 月", "每 12 个月" → "每年". */
export function intervalText(item: Pick<RecurringItem, "every_months" | "in_month">): string {
  if (item.in_month >= 1 && item.in_month <= 12) return `每年 ${item.in_month} 月`;
  if (item.every_months === 12) return "每年";
  return `每 ${item.every_months} 个月`;
}

/** How many days from `today` to `date` (both YYYY-MM-DD); negative when `date` is earlier. */
export function daysFrom(today: string, date: string): number {
  const day = (text: string) => Date.UTC(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10)));
  return Math.round((day(date) - day(today)) / 86_400_000);
}

/** "今天到期", "还有 3 天", "已逾期 12 天": how the date stands to today, for items not done. */
export function dueDistance(today: string, date: string): string {
  const days = daysFrom(today, date);
  if (days === 0) return "今天到期";
  return days > 0 ? `还有 ${days} 天` : `已逾期 ${-days} 天`;
}

/** The suggestions offered for a new recurring item. */
export const recurringSuggestions: readonly Pick<RecurringItem, "title" | "every_months" | "in_month">[] = [
  { title: "年度体检", every_months: 12, in_month: 0 },
  { title: "流感疫苗", every_months: 12, in_month: 9 },
  { title: "牙科检查", every_months: 6, in_month: 0 },
];
