import { useEffect, useRef, useState } from "react";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { TextField } from "../../components/TextField";
import fields from "../../components/fields.module.css";
import buttons from "../../components/buttons.module.css";
import { failureText, runCommand } from "../../lib/api/run-command";
import { OTHER_GROUP } from "../../lib/labs";
import { newId, nowIso } from "../../lib/values";
import type { AddedLabTest, LabCatalogue } from "../../types";
import { refusalReason, testDraftProblems, testToSave, type LabTestDraft } from "./labTestDraft";
import styles from "./LabsPage.module.css";

/**
 * "添加检验项目" / "编辑检验项目": a test the family adds to the catalogue
 * (name, abbreviation, group, unit, other units with their factors, a
 * default range), stored for every member. The core refuses a name or
 * abbreviation the catalogue already has; its sentence shows in the dialog.
 */
export function LabTestDialog(props: {
  catalogue: LabCatalogue | null;
  initial: LabTestDraft;
  /** The stored test being edited; null for a new one. */
  editing: AddedLabTest | null;
  onCancel: () => void;
  onSaved: (test: AddedLabTest) => void;
}) {
  const [draft, setDraft] = useState(props.initial);
  const [showProblems, setShowProblems] = useState(false);
  const [refusal, setRefusal] = useState("");
  const [saving, setSaving] = useState(false);
  // The refusal is brought into view: in a short window it sits below the fold of the fields.
  const refusalLine = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    if (refusal !== "") refusalLine.current?.scrollIntoView?.({ block: "nearest" });
  }, [refusal]);
  const problems = showProblems ? testDraftProblems(draft) : {};
  const change = (next: Partial<LabTestDraft>) => {
    setDraft({ ...draft, ...next });
    setRefusal("");
  };
  const groups = [...(props.catalogue?.groups ?? []).filter((g) => g !== OTHER_GROUP), OTHER_GROUP];
  const canonical = draft.unit.trim() || "标准单位";

  async function save() {
    if (Object.keys(testDraftProblems(draft)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    const stored = props.editing
      ? { id: props.editing.id, created_at: props.editing.created_at, updated_at: now }
      : { id: newId(), created_at: now, updated_at: now };
    const test = testToSave(draft, stored);
    setSaving(true);
    try {
      if (props.editing) await runCommand("update_lab_test", { test });
      else await runCommand("add_lab_test", { test });
      props.onSaved(test);
    } catch (err) {
      setRefusal(refusalReason(failureText(err, "未能保存检验项目。")));
    } finally {
      setSaving(false);
    }
  }

  return (
    <EditorDialog
      title={props.editing ? "编辑检验项目" : "添加检验项目"}
      width={520}
      scrollable
      saving={saving}
      onCancel={props.onCancel}
      onSave={() => void save()}
    >
      <p className={styles.muted}>添加目录中没有的项目，全家通用；粘贴化验单时也能识别它的名称和缩写。</p>
      <div className={fields.columns2}>
        <TextField label="项目名称" placeholder="如 同型半胱氨酸" value={draft.name} problem={problems.name} onChange={(name) => change({ name })} />
        <TextField label="缩写（可不填）" placeholder="如 HCY" value={draft.abbreviation} onChange={(abbreviation) => change({ abbreviation })} />
      </div>
      <div className={fields.columns2}>
        <SelectField label="分组" options={groups.map((g) => ({ value: g, label: g }))} value={draft.group_name} onChange={(group_name) => change({ group_name })} />
        <TextField label="标准单位" placeholder="如 μmol/L" value={draft.unit} problem={problems.unit} onChange={(unit) => change({ unit })} />
      </div>
      <TextField
        label="默认参考范围（可不填，化验单上打印的范围优先）"
        placeholder="如 5-15、<5.2、阴性"
        value={draft.range_text}
        onChange={(range_text) => change({ range_text })}
      />
      <div className={fields.labelled}>
        <span className={fields.caption}>其他单位（可不填，用于趋势图换算）</span>
        {draft.units.map((unit, index) => (
          <div key={index} className={styles.unitRow}>
            <span>1</span>
            <input
              aria-label={`第 ${index + 1} 个其他单位`}
              className={styles.cellInput}
              placeholder="如 mg/L"
              value={unit.unit}
              onChange={(e) => change({ units: draft.units.map((u, i) => (i === index ? { ...u, unit: e.target.value } : u)) })}
            />
            <span>=</span>
            <input
              aria-label={`第 ${index + 1} 个其他单位的换算数`}
              className={styles.cellInput}
              inputMode="decimal"
              placeholder="如 7.397"
              value={unit.factor}
              onChange={(e) => change({ units: draft.units.map((u, i) => (i === index ? { ...u, factor: e.target.value } : u)) })}
            />
            <span className={styles.unitName}>{canonical}</span>
            <button
              type="button"
              className={buttons.icon}
              aria-label={`删除第 ${index + 1} 个其他单位`}
              onClick={() => change({ units: draft.units.filter((_, i) => i !== index) })}
            >
              ×
            </button>
          </div>
        ))}
        {problems.units && <p className={fields.problem}>{problems.units}</p>}
        <button type="button" className={buttons.secondary} onClick={() => change({ units: [...draft.units, { unit: "", factor: "" }] })}>
          添加其他单位
        </button>
      </div>
      {refusal !== "" && (
        <p ref={refusalLine} role="alert" className={fields.problem}>
          {refusal}
        </p>
      )}
    </EditorDialog>
  );
}
