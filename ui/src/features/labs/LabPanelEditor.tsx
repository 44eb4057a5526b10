import { EditorDialog } from "../../components/EditorDialog";
import { SelectField } from "../../components/SelectField";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";
import fields from "../../components/fields.module.css";
import buttons from "../../components/buttons.module.css";
import { catalogueGroups, findTest, flagMarks } from "../../lib/labs";
import type { LabCatalogue, LabPanel, LabResult, MedicalRecord } from "../../types";
import { blankRow, panelProblems, reflagged, templateRows } from "./labDraft";
import styles from "./LabsPage.module.css";

/** The choice of a row's test: the catalogue's tests by group, then "自填项目" for the person's own. */
const OWN = "__own__";

function TestChoice(props: {
  catalogue: LabCatalogue | null;
  row: LabResult;
  index: number;
  onChange: (row: LabResult) => void;
  onSaveAsTest: () => void;
}) {
  const { catalogue, row } = props;
  const known = findTest(catalogue, row.test);
  const own = !known;
  return (
    <div className={styles.testCell}>
      <select
        aria-label={`第 ${props.index + 1} 项的项目`}
        tabIndex={-1}
        value={own ? OWN : row.test}
        className={styles.cellInput}
        onChange={(e) => {
          const test = e.target.value === OWN ? "" : e.target.value;
          props.onChange(reflagged(catalogue, { ...row, test, unit: findTest(catalogue, test)?.unit ?? row.unit }));
        }}
      >
        {catalogueGroups(catalogue).map((group) => (
          <optgroup key={group} label={group}>
            {catalogue!.tests
              .filter((t) => t.group === group)
              .map((t) => (
                <option key={t.key} value={t.key}>
                  {t.name} {t.abbreviation}
                </option>
              ))}
          </optgroup>
        ))}
        <option value={OWN}>自填项目…</option>
      </select>
      {own && (
        <input
          aria-label={`第 ${props.index + 1} 项的项目名称`}
          tabIndex={-1}
          placeholder="项目名称"
          value={row.test}
          className={styles.cellInput}
          onChange={(e) => props.onChange({ ...row, test: e.target.value })}
        />
      )}
      {own && row.test.trim() !== "" && (
        <button type="button" tabIndex={-1} className={`${buttons.secondary} ${styles.saveAsTest}`} onClick={props.onSaveAsTest}>
          保存为检验项目
        </button>
      )}
    </div>
  );
}

/**
 * The lab panel editor: name, date, hospital, the linked 体检 record, a
 * template that fills the rows, and the rows. Tab goes from one value to the
 * next (the other cells are reached by pointer), and each row's flag follows
 * its value and range as they are typed.
 */
export function LabPanelEditor(props: {
  panel: LabPanel;
  adding: boolean;
  memberName: string;
  catalogue: LabCatalogue | null;
  checkups: readonly MedicalRecord[];
  showProblems: boolean;
  onChange: (panel: LabPanel) => void;
  onCancel: () => void;
  onSave: () => void;
  /** Offers to keep row `index`'s own name as a test of the family's (add it to the catalogue). */
  onSaveAsTest: (index: number, row: LabResult) => void;
}) {
  const { panel, catalogue, onChange } = props;
  const problems = props.showProblems ? panelProblems(panel) : {};
  const setRow = (index: number, row: LabResult) => onChange({ ...panel, results: panel.results.map((r, i) => (i === index ? row : r)) });
  const templates = [{ value: "", label: "选择模板…" }, ...(catalogue?.templates ?? []).map((t) => ({ value: t.title, label: `${t.title}（${t.tests.length} 项）` }))];
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 新增化验单` : `编辑 ${props.memberName} 的化验单`}
      width={760}
      scrollable
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      <div className={fields.columns2}>
        <TextField label="化验单名称" placeholder="如 血脂四项" value={panel.title} problem={problems.title} onChange={(title) => onChange({ ...panel, title })} />
        <DateField label="日期" value={panel.date} problem={problems.date} onChange={(date) => onChange({ ...panel, date })} />
      </div>
      <div className={fields.columns2}>
        <TextField label="医院" placeholder="医院" value={panel.hospital} onChange={(hospital) => onChange({ ...panel, hospital })} />
        <SelectField
          label="关联体检报告"
          options={[{ value: "", label: "不关联" }, ...props.checkups.map((r) => ({ value: r.id, label: `${r.date} ${r.title}` }))]}
          value={panel.record_id}
          onChange={(record_id) => onChange({ ...panel, record_id })}
        />
      </div>
      <SelectField
        label="模板"
        options={templates}
        value=""
        onChange={(title) => {
          if (title === "") return;
          onChange({ ...panel, title: panel.title === "" ? title : panel.title, results: templateRows(catalogue, title, panel.results) });
        }}
      />
      {problems.results && <p className={fields.problem}>{problems.results}</p>}
      {panel.results.length > 0 && (
        <table className={styles.entryTable}>
          <thead>
            <tr>
              <th>项目</th>
              <th>结果</th>
              <th>单位</th>
              <th>参考范围（以化验单为准）</th>
              <th aria-label="标记" />
              <th aria-label="删除" />
            </tr>
          </thead>
          <tbody>
            {panel.results.map((row, index) => {
              const test = findTest(catalogue, row.test);
              return (
                <tr key={index}>
                  <td>
                    <TestChoice
                      catalogue={catalogue}
                      row={row}
                      index={index}
                      onChange={(next) => setRow(index, next)}
                      onSaveAsTest={() => props.onSaveAsTest(index, row)}
                    />
                  </td>
                  <td>
                    <input
                      aria-label={`${test ? test.name : row.test || `第 ${index + 1} 项`}的结果`}
                      className={`${styles.cellInput} ${styles.valueInput}`}
                      inputMode={test?.qualitative ? "text" : "decimal"}
                      placeholder={test?.qualitative ? "阴性 / +" : ""}
                      value={row.value}
                      onChange={(e) => setRow(index, reflagged(catalogue, { ...row, value: e.target.value }))}
                    />
                  </td>
                  <td>
                    <input
                      aria-label={`第 ${index + 1} 项的单位`}
                      tabIndex={-1}
                      className={styles.cellInput}
                      value={row.unit}
                      onChange={(e) => setRow(index, { ...row, unit: e.target.value })}
                    />
                  </td>
                  <td>
                    <input
                      aria-label={`第 ${index + 1} 项的参考范围`}
                      tabIndex={-1}
                      className={styles.cellInput}
                      placeholder={test?.range_text ?? ""}
                      value={row.range_text}
                      onChange={(e) => setRow(index, reflagged(catalogue, { ...row, range_text: e.target.value }))}
                    />
                  </td>
                  <td className={styles.flag} data-flag={row.flag}>
                    {flagMarks[row.flag]}
                  </td>
                  <td>
                    <button
                      type="button"
                      tabIndex={-1}
                      className={buttons.icon}
                      aria-label={`删除第 ${index + 1} 项`}
                      onClick={() => onChange({ ...panel, results: panel.results.filter((_, i) => i !== index) })}
                    >
                      ×
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <button
        type="button"
        className={buttons.secondary}
        onClick={() => onChange({ ...panel, results: [...panel.results, blankRow(catalogue, "")] })}
      >
        添加一项
      </button>
    </EditorDialog>
  );
}
