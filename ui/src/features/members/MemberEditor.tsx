import type { FamilyMember } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";
import { dateProblem } from "../../lib/input/checks";
import fields from "../../components/fields.module.css";
import { genders, relationships } from "../../lib/memberLabels";
import { MemberProfileFields } from "./MemberProfileFields";

/** What keeps `member` from being saved at `now`, per field (a birth date after today among them); empty when nothing does. */
export function memberProblems(member: FamilyMember, now = new Date()): Partial<Record<"name" | "birth_date", string>> {
  const problems: Partial<Record<"name" | "birth_date", string>> = {};
  if (member.name.trim() === "") problems.name = "请填写姓名";
  const birth = dateProblem(member.birth_date, now, true);
  if (birth) problems.birth_date = birth;
  return problems;
}

/** The member editor; every field edits `member` at once through `onChange`. */
export function MemberEditor(props: {
  member: FamilyMember;
  adding: boolean;
  showProblems: boolean;
  onChange: (member: FamilyMember) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { member, onChange } = props;
  const problems = props.showProblems ? memberProblems(member) : {};
  return (
    <EditorDialog title={props.adding ? "添加成员" : `编辑成员 ${member.name}`} width={380} onCancel={props.onCancel} onSave={props.onSave}>
      <TextField label="姓名" placeholder="姓名" value={member.name} problem={problems.name} onChange={(name) => onChange({ ...member, name })} />
      <div className={fields.columns2}>
        <SelectField label="性别" options={genders} value={member.gender} onChange={(gender) => onChange({ ...member, gender })} />
        <SelectField
            label="关系"
            options={relationships}
            value={member.relationship}
            onChange={(relationship) => onChange({ ...member, relationship })}
          />
      </div>
      <DateField
        label="出生日期"
        value={member.birth_date}
        problem={problems.birth_date}
        onChange={(birth_date) => onChange({ ...member, birth_date })}
      />
      <MemberProfileFields member={member} onChange={onChange} />
    </EditorDialog>
  );
}
