import type { Medication } from "../../lib/medications";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { Labelled, TextField } from "../../components/TextField";
import { DateField, TimeField } from "../../components/TypedField";
import { halfWidth } from "../../lib/input/typed";
import { readTime, timeProblemText } from "../../lib/input/times";
import buttons from "../../components/buttons.module.css";
import fields from "../../components/fields.module.css";
import styles from "./MedicationsPage.module.css";

/** How the plan's days are chosen; derived from its fields, never stored. */
type Frequency = "daily" | "interval" | "weekdays" | "as_needed";

const frequencies: { value: Frequency; label: string }[] = [
  { value: "daily", label: "每天" },
  { value: "interval", label: "每隔几天" },
  { value: "weekdays", label: "每周选定几天" },
  { value: "as_needed", label: "按需服用" },
];

const weekdayLabels = ["一", "二", "三", "四", "五", "六", "日"];

export function frequencyOf(plan: Medication): Frequency {
  if (plan.as_needed) return "as_needed";
  if (plan.weekdays.length > 0) return "weekdays";
  return plan.every_days > 1 ? "interval" : "daily";
}

/** The plan with its days chosen as `frequency` says (times kept, so switching back loses nothing). */
function withFrequency(plan: Medication, frequency: Frequency): Medication {
  switch (frequency) {
    case "daily":
      return { ...plan, as_needed: false, every_days: 1, weekdays: [] };
    case "interval":
      return { ...plan, as_needed: false, every_days: Math.max(plan.every_days, 2), weekdays: [] };
    case "weekdays":
      return { ...plan, as_needed: false, every_days: 1, weekdays: plan.weekdays.length > 0 ? plan.weekdays : [1] };
    case "as_needed":
      return { ...plan, as_needed: true, every_days: 1, weekdays: [] };
  }
}

type Problems = Partial<Record<"name" | "times" | "every_days" | "start_date" | "stop_date", string>>;

const isDate = (text: string) => /^\d{4}-\d{2}-\d{2}$/.test(text);

/** What keeps `plan` from being saved, per field; empty when nothing does. Empty time fields are left out on save. */
export function medicationProblems(plan: Medication): Problems {
  const problems: Problems = {};
  if (plan.name.trim() === "") problems.name = "请填写药名";
  const times = plan.times.filter((time) => time !== "");
  if (!plan.as_needed) {
    if (times.some((time) => !/^([01]\d|2[0-3]):[0-5]\d$/.test(time))) problems.times = timeProblemText;
    else if (new Set(times).size !== times.length) problems.times = "同一服药时间填写了两次";
    else if (times.length === 0) problems.times = "请至少填写一个服药时间，或选择“按需服用”";
  }
  if (!Number.isInteger(plan.every_days) || plan.every_days < 1) problems.every_days = "请填写不小于 1 的整数天数";
  if (!isDate(plan.start_date)) problems.start_date = "请按 年-月-日 填写开始日期，如 2026-03-08";
  if (plan.stop_date !== "") {
    if (!isDate(plan.stop_date)) problems.stop_date = "请按 年-月-日 填写停用日期";
    else if (isDate(plan.start_date) && plan.stop_date < plan.start_date) problems.stop_date = "停用日期不能早于开始日期";
  }
  return problems;
}

/** The plan as it is saved: empty time fields dropped, the times in order. */
export function cleanedPlan(plan: Medication): Medication {
  return { ...plan, times: plan.as_needed ? [] : plan.times.filter((time) => time !== "").sort() };
}

/** "３" and "3" read as 3; anything else as NaN. */
function readDays(text: string): number {
  const plain = halfWidth(text).trim();
  return /^\d{1,3}$/.test(plain) ? Number(plain) : Number.NaN;
}

/** The plan editor: every field edits `plan` at once through `onChange`. */
export function MedicationEditor(props: {
  plan: Medication;
  adding: boolean;
  memberName: string;
  showProblems: boolean;
  onChange: (plan: Medication) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { plan, onChange } = props;
  const problems = props.showProblems ? medicationProblems(plan) : {};
  const frequency = frequencyOf(plan);
  const setTime = (index: number, time: string) =>
    onChange({ ...plan, times: plan.times.map((old, at) => (at === index ? time : old)) });
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 新增用药计划` : `编辑 ${props.memberName} 的用药计划`}
      width={500}
      scrollable
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <div className={fields.columns2}>
        <TextField label="药名" placeholder="如 氨氯地平" value={plan.name} problem={problems.name} onChange={(name) => onChange({ ...plan, name })} />
        <TextField label="每次剂量" placeholder="如 5 mg、1 片" value={plan.dose} onChange={(dose) => onChange({ ...plan, dose })} />
      </div>
      <SelectField
        label="服用方式"
        options={frequencies}
        value={frequency}
        onChange={(value) => onChange(withFrequency(plan, value as Frequency))}
      />
      {frequency === "interval" && (
        <Labelled label="间隔天数" problem={problems.every_days}>
          {({ id, describedBy }) => (
            <input
              id={id}
              inputMode="numeric"
              className={fields.field}
              aria-describedby={describedBy}
              aria-invalid={problems.every_days ? true : undefined}
              value={Number.isNaN(plan.every_days) ? "" : String(plan.every_days)}
              onChange={(event) => onChange({ ...plan, every_days: readDays(event.target.value) })}
            />
          )}
        </Labelled>
      )}
      {frequency === "weekdays" && (
        <div className={fields.labelled}>
          <span className={fields.caption}>星期</span>
          <div className={styles.weekdays} role="group" aria-label="星期">
            {weekdayLabels.map((label, index) => {
              const day = index + 1;
              const chosen = plan.weekdays.includes(day);
              return (
                <button
                  key={day}
                  type="button"
                  aria-pressed={chosen}
                  aria-label={`周${label}`}
                  className={styles.weekday}
                  // The last chosen day stays: a plan on no weekday would be one on every day.
                  onClick={() => {
                    if (chosen && plan.weekdays.length === 1) return;
                    onChange({
                      ...plan,
                      weekdays: chosen ? plan.weekdays.filter((d) => d !== day) : [...plan.weekdays, day].sort((a, b) => a - b),
                    });
                  }}
                >
                  {label}
                </button>
              );
            })}
          </div>
        </div>
      )}
      {frequency !== "as_needed" && (
        <div className={fields.labelled}>
          <span className={fields.caption}>服药时间</span>
          <div className={styles.times}>
            {plan.times.map((time, index) => (
              <div key={index} className={styles.timeRow}>
                <TimeField
                  label={`第 ${index + 1} 次`}
                  value={time}
                  problem={props.showProblems && time !== "" && !readTime(time).ok ? timeProblemText : undefined}
                  onChange={(value) => setTime(index, value)}
                />
                <button
                  type="button"
                  className={buttons.secondary}
                  aria-label={`删除第 ${index + 1} 次服药时间`}
                  onClick={() => onChange({ ...plan, times: plan.times.filter((_, at) => at !== index) })}
                >
                  删除
                </button>
              </div>
            ))}
            <button type="button" className={buttons.secondary} onClick={() => onChange({ ...plan, times: [...plan.times, ""] })}>
              添加服药时间
            </button>
          </div>
          {problems.times && problems.times !== timeProblemText && <p className={fields.problem}>{problems.times}</p>}
        </div>
      )}
      <div className={fields.columns2}>
        <DateField label="开始日期" value={plan.start_date} problem={problems.start_date} onChange={(start_date) => onChange({ ...plan, start_date })} />
        {!props.adding && plan.stop_date !== "" ? (
          <DateField label="停用日期" value={plan.stop_date} problem={problems.stop_date} onChange={(stop_date) => onChange({ ...plan, stop_date })} />
        ) : (
          <TextField label="开药医生" placeholder="开药医生" value={plan.prescriber} onChange={(prescriber) => onChange({ ...plan, prescriber })} />
        )}
      </div>
      {!props.adding && plan.stop_date !== "" && (
        <div className={fields.columns2}>
          <TextField label="停用原因" value={plan.stop_reason} onChange={(stop_reason) => onChange({ ...plan, stop_reason })} />
          <TextField label="开药医生" placeholder="开药医生" value={plan.prescriber} onChange={(prescriber) => onChange({ ...plan, prescriber })} />
        </div>
      )}
      <TextField label="用药原因" placeholder="如 高血压" value={plan.reason} onChange={(reason) => onChange({ ...plan, reason })} />
      <TextField label="备注" rows={2} value={plan.notes} onChange={(notes) => onChange({ ...plan, notes })} />
      <label className={styles.check}>
        <input type="checkbox" checked={plan.reminders} onChange={(event) => onChange({ ...plan, reminders: event.target.checked })} />
        到时提醒
      </label>
    </EditorDialog>
  );
}
