import { SelectField } from "../../components/SelectField";
import fields from "../../components/fields.module.css";
import { bloodTypeValues, rhFactorValues, type BloodType, type RhFactor } from "../../generated/contract";
import type { Profile } from "../../components/report/reportData";

// A label for every word the core's lists hold (a word added there and not
// here fails to compile), offered in the lists' order.
const bloodTypeLabels: Record<BloodType, string> = { "": "血型不详", A: "A 型", B: "B 型", AB: "AB 型", O: "O 型" };
const bloodTypes = bloodTypeValues.map((value) => ({ value, label: bloodTypeLabels[value] }));

const rhFactorLabels: Record<RhFactor, string> = { "": "Rh 不详", positive: "Rh 阳性", negative: "Rh 阴性" };
const rhFactors = rhFactorValues.map((value) => ({ value, label: rhFactorLabels[value] }));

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
