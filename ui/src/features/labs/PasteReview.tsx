import { useState } from "react";
import { Dialog } from "../../components/Dialog";
import buttons from "../../components/buttons.module.css";
import fields from "../../components/fields.module.css";
import dialog from "../../components/Dialog.module.css";
import { runCommand } from "../../lib/api/run-command";
import { flagMarks, testLabel } from "../../lib/labs";
import type { LabCatalogue, ParsedLabResult } from "../../types";
import styles from "./LabsPage.module.css";

/**
 * "粘贴化验单": the text of a report pasted in, read by the core
 * (parse_lab_text, which stores nothing), its results shown with the line
 * each came from, each ticked; "填入化验单" hands on the ticked ones only,
 * with the text (the page reads the report's date from it).
 */
export function PasteReview(props: { catalogue: LabCatalogue | null; onCancel: () => void; onConfirm: (rows: ParsedLabResult[], text: string) => void }) {
  const [text, setText] = useState("");
  const [read, setRead] = useState<ParsedLabResult[] | null>(null);
  const [ticked, setTicked] = useState<boolean[]>([]);
  const [failure, setFailure] = useState("");

  async function recognise() {
    setFailure("");
    try {
      const rows = await runCommand("parse_lab_text", { text });
      setRead(rows);
      setTicked(rows.map(() => true));
    } catch (err) {
      setFailure(`未能识别：${err instanceof Error ? err.message : String(err)}`);
    }
  }

  const chosen = read?.filter((_, i) => ticked[i]) ?? [];
  return (
    <Dialog label="粘贴化验单" width={760} scrollable onEscape={props.onCancel}>
      <div className={dialog.form}>
        <h3 className={dialog.title}>粘贴化验单</h3>
        <div className={dialog.fields}>
          <label className={fields.labelled}>
            <span className={fields.caption}>从医院 App 或 PDF 中复制化验结果，粘贴在这里</span>
            <textarea
              className={fields.textarea}
              rows={6}
              value={text}
              placeholder={"总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑\n谷丙转氨酶(ALT) 45 U/L 9-50"}
              onChange={(e) => {
                setText(e.target.value);
                setRead(null);
              }}
            />
          </label>
          <button type="button" className={buttons.secondary} disabled={text.trim() === ""} onClick={() => void recognise()}>
            识别
          </button>
          {failure && <p className={fields.problem}>{failure}</p>}
          {read && read.length === 0 && <p className={styles.muted}>没有识别出化验结果：请检查粘贴的内容，或手动填写。</p>}
          {read && read.length > 0 && (
            <table className={styles.entryTable} aria-label="识别结果">
              <thead>
                <tr>
                  <th aria-label="选用" />
                  <th>项目</th>
                  <th>结果</th>
                  <th>单位</th>
                  <th>参考范围</th>
                  <th aria-label="标记" />
                  <th>原文</th>
                </tr>
              </thead>
              <tbody>
                {read.map((row, i) => (
                  <tr key={i}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`选用 ${testLabel(props.catalogue, row.test)}`}
                        checked={ticked[i] ?? false}
                        onChange={(e) => setTicked(ticked.map((t, j) => (j === i ? e.target.checked : t)))}
                      />
                    </td>
                    <td>{testLabel(props.catalogue, row.test)}</td>
                    <td>{row.value}</td>
                    <td>{row.unit}</td>
                    <td>{row.range_text}</td>
                    <td className={styles.flag} data-flag={row.flag}>
                      {flagMarks[row.flag]}
                    </td>
                    <td className={styles.line}>{row.line}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div className={dialog.footer}>
          <button type="button" className={buttons.secondary} onClick={props.onCancel}>
            取消
          </button>
          <button type="button" className={buttons.primary} disabled={chosen.length === 0} onClick={() => props.onConfirm(chosen, text)}>
            {chosen.length > 0 ? `填入化验单（${chosen.length} 项）` : "填入化验单"}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
