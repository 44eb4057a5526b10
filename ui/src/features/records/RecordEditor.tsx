import type { MedicalRecord } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";
import { dateProblem } from "../../lib/input/checks";
import fields from "../../components/fields.module.css";
import { recordTypeOptions } from "../../lib/recordTypes";

/** What keeps `record` from being saved at `now`, per field (a date after today among them); empty when nothing does. */
export function recordProblems(record: MedicalRecord, now = new Date()): Partial<Record<"title" | "date", string>> {
  const problems: Partial<Record<"title" | "date", string>> = {};
  if (record.title.trim() === "") problems.title = "请填写标题";
  const date = dateProblem(record.date, now);
  if (date) problems.date = date;
  return problems;
}

/** The record editor, titled with the member it is for; every field edits `record` at once through `onChange`. */
export function RecordEditor(props: {
  record: MedicalRecord;
  adding: boolean;
  memberName: string;
  showProblems: boolean;
  onChange: (record: MedicalRecord) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { record, onChange } = props;
  const problems = props.showProblems ? recordProblems(record) : {};
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 新增记录` : `编辑 ${props.memberName} 的记录`}
      width={460}
      scrollable
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <TextField label="标题" placeholder="标题" value={record.title} problem={problems.title} onChange={(title) => onChange({ ...record, title })} />
      <div className={fields.columns2}>
        <SelectField
            label="类型"
            options={recordTypeOptions(record.record_type)}
            value={record.record_type}
            onChange={(record_type) => onChange({ ...record, record_type })}
          />
        <DateField label="日期" value={record.date} problem={problems.date} onChange={(date) => onChange({ ...record, date })} />
      </div>
      <div className={fields.columns2}>
        <TextField label="医院" placeholder="医院" value={record.hospital} onChange={(hospital) => onChange({ ...record, hospital })} />
        <TextField label="医生" placeholder="医生" value={record.doctor} onChange={(doctor) => onChange({ ...record, doctor })} />
      </div>
      <TextField
        label="详细内容 / 备注"
        placeholder="详细内容 / 备注"
        rows={4}
        value={record.content}
        onChange={(content) => onChange({ ...record, content })}
      />
    </EditorDialog>
  );
}
