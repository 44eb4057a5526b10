import type { MedicalRecord } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import fields from "../../components/fields.module.css";
import { recordTypes } from "./recordTypes";

/** The record editor; every field edits `record` at once through `onChange`. */
export function RecordEditor(props: {
  record: MedicalRecord;
  adding: boolean;
  onChange: (record: MedicalRecord) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { record, onChange } = props;
  return (
    <EditorDialog
      title={props.adding ? "新增记录" : "编辑记录"}
      width={440}
      scrollable
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <input
        placeholder="标题"
        value={record.title}
        onChange={(e) => onChange({ ...record, title: e.target.value })}
        className={fields.field}
      />
      <div className={fields.columns2}>
        <SelectField
          label="类型"
          options={recordTypes}
          value={record.record_type}
          onChange={(record_type) => onChange({ ...record, record_type })}
        />
        <input
          type="date"
          aria-label="日期"
          value={record.date}
          onChange={(e) => onChange({ ...record, date: e.target.value })}
          className={fields.field}
        />
      </div>
      <div className={fields.columns2}>
        <input
          placeholder="医院"
          value={record.hospital}
          onChange={(e) => onChange({ ...record, hospital: e.target.value })}
          className={fields.field}
        />
        <input
          placeholder="医生"
          value={record.doctor}
          onChange={(e) => onChange({ ...record, doctor: e.target.value })}
          className={fields.field}
        />
      </div>
      <textarea
        placeholder="详细内容 / 备注"
        rows={4}
        value={record.content}
        onChange={(e) => onChange({ ...record, content: e.target.value })}
        className={fields.textarea}
      />
    </EditorDialog>
  );
}
