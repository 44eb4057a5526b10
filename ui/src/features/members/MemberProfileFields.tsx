import { SelectField } from "../../components/SelectField";
import fields from "../../components/fields.module.css";
import type { Profile } from "../../components/report/reportData";

const bloodTypes = [
  { value: "", label: "血型不详" },
  { value: "A", label: "A 型" },
  { value: "B", label: "B 型" },
  { value: "AB", label: "AB 型" },
  { value: "O", label: "O 型" },
];

const rhFactors = [
  { value: "", label: "Rh 不详" },
  { value: "positive", label: "Rh 阳性" },
  { value: "negative", label: "Rh 阴性" },
];

type TextKey = "chronic_conditions" | "emergency_contact_name" | "emergency_contact_relationship" | "emergency_contact_phone";

/**
 * The member editor's fields for a doctor and an emergency: blood type and
 * Rh, chronic conditions and the emergency contact. Each edits `member` at
 * once through `onChange`.
 */
export function MemberProfileFields<T extends Profile>(props: { member: T; onChange: (member: T) => void }) {
  const { member, onChange } = props;
  const text = (key: TextKey, label: string, type = "text") => (
    <label className={fields.labelled}>
      <span className={fields.caption}>{label}</span>
      <input
        type={type}
        value={member[key] ?? ""}
        onChange={(e) => onChange({ ...member, [key]: e.target.value })}
        className={fields.field}
      />
    </label>
  );
  return (
    <>
      <div className={fields.columns2}>
        <SelectField label="血型" options={bloodTypes} value={member.blood_type ?? ""} onChange={(blood_type) => onChange({ ...member, blood_type })} />
        <SelectField label="Rh 血型" options={rhFactors} value={member.rh_factor ?? ""} onChange={(rh_factor) => onChange({ ...member, rh_factor })} />
      </div>
      <label className={fields.labelled}>
        <span className={fields.caption}>慢性病</span>
        <textarea
          rows={2}
          value={member.chronic_conditions ?? ""}
          onChange={(e) => onChange({ ...member, chronic_conditions: e.target.value })}
          className={fields.textarea}
        />
      </label>
      <div className={fields.columns3}>
        {text("emergency_contact_name", "紧急联系人")}
        {text("emergency_contact_relationship", "与本人关系")}
        {text("emergency_contact_phone", "联系电话", "tel")}
      </div>
    </>
  );
}
