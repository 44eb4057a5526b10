// Medicine plans and their doses as the page words and groups them. The core
// works out each dose's state; these helpers only read what it answered.
import type { DoseLogEntry, DoseState, Medication } from "../generated/contract";
import { localDate } from "./dates";

export type { DoseLogEntry, DoseState, Medication };

const weekdayNames = ["一", "二", "三", "四", "五", "六", "日"];

/** "周一、三、五" for weekdays 1, 3 and 5 (1 = Monday), in week order. */
export function weekdaysText(weekdays: readonly number[]): string {
  const sorted = [...weekdays].sort((a, b) => a - b);
  return "周" + sorted.map((day) => weekdayNames[day - 1] ?? String(day)).join("、");
}

/** How the plan is taken: "每天 08:00、20:00", "每 2 天 08:00", "每周一、五 08:00", "按需服用". */
export function scheduleText(plan: Pick<Medication, "as_needed" | "times" | "every_days" | "weekdays">): string {
  if (plan.as_needed) return "按需服用";
  const days =
    plan.weekdays.length > 0
      ? `${plan.every_days > 1 ? `每 ${plan.every_days} 天，逢` : "每"}${weekdaysText(plan.weekdays)}`
      : plan.every_days > 1
        ? `每 ${plan.every_days} 天`
        : "每天";
  return `${days} ${[...plan.times].sort().join("、")}`;
}

/** "5 mg · 每天 08:00": the dose (when given) and the schedule. */
export function doseAndSchedule(plan: Medication): string {
  return [plan.dose.trim(), scheduleText(plan)].filter((part) => part !== "").join(" · ");
}

/** Started on or before `today` and not stopped by then (the stop date is the first day without it). */
export function isCurrent(plan: Pick<Medication, "start_date" | "stop_date">, today: string): boolean {
  return plan.start_date <= today && (plan.stop_date === "" || plan.stop_date > today);
}

/** Stopped on or before `today`. */
export function isStopped(plan: Pick<Medication, "stop_date">, today: string): boolean {
  return plan.stop_date !== "" && plan.stop_date <= today;
}

/** The date `days` days before the local date `date` (YYYY-MM-DD). */
export function daysBefore(date: string, days: number): string {
  const [year, month, day] = date.split("-").map(Number);
  return localDate(new Date(year, month - 1, day - days));
}

export const doseStateLabels: Record<DoseState, string> = {
  taken: "已服用",
  late: "迟服",
  skipped: "已跳过",
  missed: "漏服",
  pending: "待服",
};

/** One day of the calendar: how many of its doses were taken (late ones too), missed, skipped and still to come. */
export interface DayTally {
  date: string;
  taken: number;
  missed: number;
  skipped: number;
  pending: number;
}

/** The tally of each date from `from` to `to` (both included, oldest first), a date without doses all zero. */
export function dayTallies(log: readonly DoseLogEntry[], from: string, to: string): DayTally[] {
  const days: DayTally[] = [];
  for (let date = from; date <= to; date = daysBefore(date, -1)) {
    days.push({ date, taken: 0, missed: 0, skipped: 0, pending: 0 });
  }
  const byDate = new Map(days.map((day) => [day.date, day]));
  for (const entry of log) {
    const day = byDate.get(entry.scheduled_at.slice(0, 10));
    if (!day) continue;
    if (entry.status === "taken" || entry.status === "late") day.taken += 1;
    else day[entry.status] += 1;
  }
  return days;
}

/** What a day of the calendar shows: no doses, all taken, some missed, or some still open. */
export function dayMark(day: DayTally): "none" | "taken" | "missed" | "partial" | "pending" {
  if (day.taken + day.missed + day.skipped + day.pending === 0) return "none";
  if (day.missed > 0) return day.taken > 0 ? "partial" : "missed";
  if (day.pending > 0) return "pending";
  return "taken";
}

/** Per plan: the doses scheduled in the log and how many of them were taken (late ones count as taken). */
export function adherence(log: readonly DoseLogEntry[]): Map<string, { taken: number; scheduled: number }> {
  const counts = new Map<string, { taken: number; scheduled: number }>();
  for (const entry of log) {
    if (entry.status === "pending") continue;  // not yet due: neither taken nor missed
    const count = counts.get(entry.medication_id) ?? { taken: 0, scheduled: 0 };
    count.scheduled += 1;
    if (entry.status === "taken" || entry.status === "late") count.taken += 1;
    counts.set(entry.medication_id, count);
  }
  return counts;
}
