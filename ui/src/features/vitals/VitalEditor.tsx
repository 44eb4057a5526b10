import type { VitalSign } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { NumberField, type NumberKind } from "../../components/NumberField";
import fields from "../../components/fields.module.css";

type MeasurementKey = "height" | "weight" | "systolic" | "diastolic" | "heart_rate" | "blood_sugar";

const measurementFields: Record<MeasurementKey, { label: string; kind: NumberKind; step: number }> = {
  height: { label: "身高(cm)", kind: "decimal", step: 0.1 },
  weight: { label: "体重(kg)", kind: "decimal", step: 0.1 },
  systolic: { label: "收缩压", kind: "integer", step: 1 },
  diastolic: { label: "舒张压", kind: "integer", step: 1 },
  heart_rate: { label: "心率", kind: "integer", step: 1 },
  blood_sugar: { label: "血糖(mmol/L)", kind: "decimal", step: 0.1 },
};

/** The measurement editor; every field edits `vital` at once through `onChange`. */
export function VitalEditor(props: {
  vital: VitalSign;
  adding: boolean;
  onChange: (vital: VitalSign) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { vital, onChange } = props;
  const field = (key: MeasurementKey) => (
    <NumberField
      label={measurementFields[key].label}
      kind={measurementFields[key].kind}
      step={measurementFields[key].step}
      value={vital[key]}
      onChange={(value) => onChange({ ...vital, [key]: value })}
    />
  );
  return (
    <EditorDialog
      title={props.adding ? "记录体征" : "编辑体征"}
      width={400}
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <input
        type="date"
        aria-label="日期"
        value={vital.date}
        onChange={(e) => onChange({ ...vital, date: e.target.value })}
        className={fields.field}
      />
      <div className={fields.columns2}>
        {field("height")}
        {field("weight")}
      </div>
      <div className={fields.columns3}>
        {field("systolic")}
        {field("diastolic")}
        {field("heart_rate")}
      </div>
      {field("blood_sugar")}
      <textarea
        placeholder="备注"
        rows={2}
        value={vital.notes}
        onChange={(e) => onChange({ ...vital, notes: e.target.value })}
        className={fields.textarea}
      />
    </EditorDialog>
  );
}
