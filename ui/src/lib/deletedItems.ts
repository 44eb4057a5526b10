// The deleted items ("最近删除") as the page describes them.
import type { DeletedItem } from "../types";
import { recordTypeLabel } from "./recordTypes";
import { shownMeasurements } from "./measurements";

/** How many days the core keeps a deleted member, measurement or record. */
export const DAYS_KEPT = 30;

/** What a deleted item is, in a line: "成员 外婆（712 条体征记录、5 条健康档案）", "体征记录 2026-12-01 07:30：血压：120/80 mmHg". */
export function deletedItemWhat(item: DeletedItem): string {
  if (item.kind === "member") {
    const panels = item.lab_panel_count > 0 ? `、${item.lab_panel_count} 张化验单` : "";
    return `成员 ${item.member_name}（${item.vital_count} 条体征记录、${item.record_count} 条健康档案${panels}）`;
  }
  if (item.kind === "lab_panel") {
    const panel = item.lab_panel;
    return panel ? `化验单“${panel.title}” ${panel.date}` : "化验单";
  }
  if (item.kind === "vital") {
    const vital = item.vital;
    if (!vital) return "体征记录";
    const when = vital.time ? `${vital.date} ${vital.time}` : vital.date;
    const values = shownMeasurements(vital).map((shown) => `${shown.label}：${shown.value}`);
    return `体征记录 ${when}${values.length > 0 ? `：${values.join("，")}` : ""}`;
  }
  if (item.kind === "medication") {
    const plan = item.medication;
    if (!plan) return "用药计划";
    return `用药计划“${plan.name}”${plan.dose.trim() !== "" ? ` ${plan.dose.trim()}` : ""}（自 ${plan.start_date} 起，含服药记录）`;
  }
  const record = item.record;
  if (!record) return "健康档案";
  return `${recordTypeLabel(record.record_type)}“${record.title}” ${record.date}`;
}

/** When an item was deleted, in local time: "2026-12-01 17:30". */
export function deletedItemWhen(item: DeletedItem): string {
  const when = new Date(item.deleted_at);
  if (Number.isNaN(when.getTime())) return item.deleted_at;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())} ${pad(when.getHours())}:${pad(when.getMinutes())}`;
}
