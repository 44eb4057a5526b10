import type { FamilyMember } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { columnsStyle, editorFieldStyle } from "../../components/fieldStyles";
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
        style={editorFieldStyle}
      />
      <div style={columnsStyle(2)}>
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
      <label style={{ display: "block" }}>
        <span style={{ display: "block", fontSize: 12, color: "var(--text-secondary)" }}>出生日期</span>
        <input
          type="date"
          value={member.birth_date}
          onChange={(e) => onChange({ ...member, birth_date: e.target.value })}
          style={editorFieldStyle}
        />
      </label>
    </EditorDialog>
  );
}
