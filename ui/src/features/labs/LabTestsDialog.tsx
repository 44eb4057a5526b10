import { useState } from "react";
import { Pencil, Trash2 } from "lucide-react";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Dialog } from "../../components/Dialog";
import buttons from "../../components/buttons.module.css";
import dialog from "../../components/Dialog.module.css";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import type { AddedLabTest, LabCatalogue } from "../../types";
import { blankTestDraft, draftOfTest, type LabTestDraft } from "./labTestDraft";
import { LabTestDialog } from "./LabTestDialog";
import styles from "./LabsPage.module.css";

/** "同型半胱氨酸 HCY · 其他 · μmol/L · 默认 5-15 · 另有 mg/L". */
function testLine(test: AddedLabTest): string {
  return [
    test.group_name,
    test.unit,
    test.range_text !== "" ? `默认 ${test.range_text}` : "",
    test.units.length > 0 ? `另有 ${test.units.map((u) => u.unit).join("、")}` : "",
  ]
    .filter(Boolean)
    .join(" · ");
}

/**
 * "自定义检验项目": the tests the family added, each edited or deleted here,
 * and "添加检验项目". Deleting one asks first and says that the results
 * entered under it keep its name.
 */
export function LabTestsDialog(props: { catalogue: LabCatalogue | null; onChanged: () => Promise<void>; onClose: () => void }) {
  const added = props.catalogue?.added_tests ?? [];
  const [editing, setEditing] = useState<{ test: AddedLabTest | null; draft: LabTestDraft } | null>(null);
  const [deleting, setDeleting] = useState<AddedLabTest | null>(null);

  async function remove(test: AddedLabTest) {
    try {
      await runCommand("delete_lab_test", { id: test.id });
      await props.onChanged();
    } catch (err) {
      reportFailure(err, "未能删除检验项目。");
    }
    setDeleting(null);
  }

  return (
    <>
      <Dialog label="自定义检验项目" width={560} scrollable onEscape={editing || deleting ? undefined : props.onClose}>
        <h3 className={dialog.title}>自定义检验项目</h3>
        <div className={dialog.fields}>
          {added.length === 0 ? (
            <p className={styles.muted}>还没有自定义项目。目录中没有的检验项目可在这里添加，全家通用。</p>
          ) : (
            <div role="list" className={styles.addedTests}>
              {added.map((test) => (
                <div role="listitem" key={test.id} className={styles.addedTest}>
                  <div className={styles.body}>
                    <div className={styles.panelTitle}>{`${test.name} ${test.abbreviation}`.trim()}</div>
                    <div className={styles.secondLine}>{testLine(test)}</div>
                  </div>
                  <button type="button" className={buttons.icon} aria-label={`编辑“${test.name}”`} onClick={() => setEditing({ test, draft: draftOfTest(test) })}>
                    <Pencil size={16} aria-hidden />
                  </button>
                  <button type="button" className={buttons.icon} aria-label={`删除“${test.name}”`} onClick={() => setDeleting(test)}>
                    <Trash2 size={16} aria-hidden />
                  </button>
                </div>
              ))}
            </div>
          )}
        </div>
        <div className={dialog.footer}>
          <button type="button" className={buttons.secondary} onClick={() => setEditing({ test: null, draft: blankTestDraft() })}>
            添加检验项目
          </button>
          <button type="button" className={buttons.primary} onClick={props.onClose}>
            完成
          </button>
        </div>
      </Dialog>
      {editing && (
        <LabTestDialog
          catalogue={props.catalogue}
          initial={editing.draft}
          editing={editing.test}
          onCancel={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void props.onChanged();
          }}
        />
      )}
      {deleting && (
        <ConfirmDialog
          title="删除检验项目"
          message={`删除“${deleting.name}”？已录入的化验结果不会删除，仍以“${deleting.name}”显示。`}
          confirmLabel="删除"
          onCancel={() => setDeleting(null)}
          onConfirm={() => remove(deleting)}
        />
      )}
    </>
  );
}
