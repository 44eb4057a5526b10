import type { VitalSign } from "../../types";
import { ReadingDetailsFields } from "../../components/trends/ReadingDetailsFields";
import { EditorDialog } from "../../components/EditorDialog";
import { NumberField } from "../../components/NumberField";
import { DateField, TextField, dateProblem } from "../../components/TextField";
import { labelWithUnit, measurementProblems, measurementRules, type MeasurementField } from "../../lib/measurements";
import fields from "../../components/fields.module.css";

/** What keeps `vital` from being saved, per field ("date" or a measurement); empty when nothing does. */
export function vitalProblems(vital: VitalSign): Partial<Record<MeasurementField | "date", string>> {
  const problems: Partial<Record<MeasurementField | "date", string>> = measurementProblems(vital);
  const date = dateProblem(vital.date);
  if (date) problems.date = date;
  return problems;
}

/**
 * The measurement editor, titled with the member it records for; every
 * field edits `vital` at once through `onChange`. With `showProblems` (after
 * a refused save) each field says what is wrong with it.
 */
export function VitalEditor(props: {
  vital: VitalSign;
  adding: boolean;
  memberName: string;
  showProblems: boolean;
  onChange: (vital: VitalSign) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { vital, onChange } = props;
  const problems = props.showProblems ? vitalProblems(vital) : {};
  const field = (key: MeasurementField) => (
    <NumberField
      label={labelWithUnit(key)}
      kind={measurementRules[key].kind}
      step={measurementRules[key].step}
      value={vital[key] ?? null}
      problem={problems[key]}
      onChange={(value) => onChange({ ...vital, [key]: value })}
    />
  );
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 记录体征` : `编辑 ${props.memberName} 的体征`}
      width={440}
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <DateField label="日期" value={vital.date} problem={problems.date} onChange={(date) => onChange({ ...vital, date })} />
      <ReadingDetailsFields vital={vital} onChange={onChange} />
      <div className={fields.columns2}>
        {field("height")}
        {field("weight")}
      </div>
      <div className={fields.columns3}>
        {field("systolic")}
        {field("diastolic")}
        {field("heart_rate")}
      </div>
      <div className={fields.columns3}>
        {field("blood_sugar")}
        {field("temperature")}
        {field("oxygen_saturation")}
      </div>
      <TextField label="备注" placeholder="备注" rows={2} value={vital.notes} onChange={(notes) => onChange({ ...vital, notes })} />
    </EditorDialog>
  );
}
