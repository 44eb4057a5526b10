import { useState } from "react";
import type { Medication } from "../../lib/medications";
import { EditorDialog } from "../../components/EditorDialog";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";

/** What keeps a plan from being stopped on `date`, or undefined. */
export function stopProblem(plan: Medication, date: string): string | undefined {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(date)) return "请按 年-月-日 填写停用日期，如 2026-03-08";
  if (date < plan.start_date) return "停用日期不能早于开始日期";
  return undefined;
}

/** 停用: asks for the stop date (today unless changed) and a reason, then hands them to `onStop`. */
export function StopDialog(props: {
  plan: Medication;
  today: string;
  onStop: (stopDate: string, reason: string) => void;
  onCancel: () => void;
}) {
  const [date, setDate] = useState(props.today);
  const [reason, setReason] = useState("");
  const [tried, setTried] = useState(false);
  const problem = tried ? stopProblem(props.plan, date) : undefined;
  return (
    <EditorDialog
      title={`停用“${props.plan.name}”`}
      width={420}
      saveLabel="停用"
      onCancel={props.onCancel}
      onSave={() => {
        setTried(true);
        if (stopProblem(props.plan, date) === undefined) props.onStop(date, reason.trim());
      }}
    >
      <DateField label="停用日期（当天起不再服用）" value={date} problem={problem} onChange={setDate} />
      <TextField label="停用原因" placeholder="如 医生停药、血压已稳定" value={reason} onChange={setReason} />
    </EditorDialog>
  );
}
