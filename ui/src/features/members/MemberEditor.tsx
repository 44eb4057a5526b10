import type { FamilyMember } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import fields from "../../components/fields.module.css";
import styles from "./MembersPage.module.css";
import { genders, relationships } from "./memberLabels";

/** The member editor; every field edits `member` at once through `onChange`. */
export function MemberEditor(props: {
  member: FamilyMember;
  adding: boolean;
  onChange: (member: FamilyMember) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { member, onChange } = props;
  return (
    <EditorDialog
      title={props.adding ? "添加成员" : "编辑成员"}
      width={360}
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <input
        placeholder="姓名"
        value={member.name}
        onChange={(e) => onChange({ ...member, name: e.target.value })}
        className={fields.field}
      />
      <div className={fields.columns2}>
        <SelectField
          label="性别"
          options={genders}
          value={member.gender}
          onChange={(gender) => onChange({ ...member, gender })}
        />
        <SelectField
          label="关系"
          options={relationships}
          value={member.relationship}
          onChange={(relationship) => onChange({ ...member, relationship })}
        />
      </div>
      <label className={fields.labelled}>
        <span className={styles.birthCaption}>出生日期</span>
        <input
          type="date"
          value={member.birth_date}
          onChange={(e) => onChange({ ...member, birth_date: e.target.value })}
          className={fields.field}
        />
      </label>
    </EditorDialog>
  );
}
