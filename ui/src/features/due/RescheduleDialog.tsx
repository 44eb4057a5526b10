import { useState } from "react";
import type { DueItem } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { DateField } from "../../components/TypedField";
import { readDate } from "../../lib/input/dates";
import buttons from "../../components/buttons.module.css";

/**
 * Gives a dose of the schedule another due date (typed as the family
 * writes dates: 2025年3月8日, full-width digits); a dose moved before can go
 * back to the schedule's date.
 */
export function RescheduleDialog(props: {
  item: DueItem;
  onCancel: () => void;
  /** The new date (YYYY-MM-DD), or "" for the schedule's date. */
  onSave: (date: string) => void;
}) {
  const [date, setDate] = useState(props.item.due_date);
  const [problem, setProblem] = useState<string | undefined>();
  function save() {
    const read = readDate(date);
    if (!read.ok) setProblem(read.problem);
    else if (read.value === null) setProblem("请填写日期");
    else props.onSave(read.value);
  }
  return (
    <EditorDialog title={`改日期：${props.item.title}`} width={380} onCancel={props.onCancel} onSave={save}>
      <DateField label="新的日期" value={date} problem={problem} onChange={setDate} />
      {props.item.rescheduled && (
        <button type="button" className={buttons.secondary} onClick={() => props.onSave("")}>
          恢复为计划日期
        </button>
      )}
    </EditorDialog>
  );
}
