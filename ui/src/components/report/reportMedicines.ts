// What the emergency card and the summary say about a member's medicines.
// Once a member has medicine plans, the current plans are listed with dose
// and schedule, and 常用药 records that no plan was made from are listed
// apart, as records that do not say whether they are still taken; a member
// without plans is described by their 常用药 records as before.
import type { MedicalRecord } from "../../types";
import {
  adherence,
  daysBefore,
  doseAndSchedule,
  isCurrent,
  type DoseLogEntry,
  type Medication,
} from "../../lib/medications";

/** The heading of the 常用药 records listed beside the plans. */
export const UNPLANNED_RECORDS_HEADING = "健康档案中的常用药记录，未注明是否仍在服用";

/** How far back the summary lists the plans stopped. */
export const STOPPED_DAYS = 90;

export interface PlanLine {
  plan: Medication;
  /** "5 mg · 每天 08:00" */
  doseAndSchedule: string;
}

export interface ReportMedicines {
  /** Whether the member has any plan: then the plans are what is taken now. */
  hasPlans: boolean;
  /** The plans current on the report's date, by name. */
  current: PlanLine[];
  /** Plans stopped in the STOPPED_DAYS days up to the report's date, latest stop first. */
  stoppedRecently: PlanLine[];
  /** 常用药 records no plan was made from, newest first (all of them when the member has no plans). */
  records: MedicalRecord[];
}

export function reportMedicines(plans: readonly Medication[], records: readonly MedicalRecord[], today: string): ReportMedicines {
  const line = (plan: Medication): PlanLine => ({ plan, doseAndSchedule: doseAndSchedule(plan) });
  const linked = new Set(plans.map((plan) => plan.source_record_id ?? "").filter((id) => id !== ""));
  const since = daysBefore(today, STOPPED_DAYS);
  return {
    hasPlans: plans.length > 0,
    current: plans
      .filter((plan) => isCurrent(plan, today))
      .sort((a, b) => a.name.localeCompare(b.name, "zh-CN"))
      .map(line),
    stoppedRecently: plans
      .filter((plan) => plan.stop_date !== "" && plan.stop_date <= today && plan.stop_date > since)
      .sort((a, b) => b.stop_date.localeCompare(a.stop_date))
      .map(line),
    records: records
      .filter((record) => record.record_type === "medication" && !linked.has(record.id))
      .sort((a, b) => b.date.localeCompare(a.date) || b.updated_at.localeCompare(a.updated_at)),
  };
}

/** "氨氯地平 5 mg（每天 08:00）": a plan on one line of the emergency card. */
export function planOnCard(line: PlanLine): string {
  const { plan } = line;
  const dose = plan.dose.trim();
  return `${plan.name}${dose !== "" ? ` ${dose}` : ""}（${doseAndSchedule({ ...plan, dose: "" })}）`;
}

/** "已服 27 / 30 次（90%）" of a plan over the doses in `log` dated from `start`; "—" when none was due. */
export function adherenceText(log: readonly DoseLogEntry[], planId: string, start: string): string {
  const count = adherence(log.filter((entry) => entry.scheduled_at.slice(0, 10) >= start)).get(planId);
  if (!count || count.scheduled === 0) return "—";
  return `已服 ${count.taken} / ${count.scheduled} 次（${Math.round((100 * count.taken) / count.scheduled)}%）`;
}
