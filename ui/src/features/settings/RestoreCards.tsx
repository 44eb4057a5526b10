import { useCallback, useEffect, useState } from "react";
import { ArchiveRestore, History } from "lucide-react";
import { failureText, reportFailure, runCommand, SessionEndedError } from "../../lib/api/run-command";
import { reloadFamilyAfterRestore } from "../../lib/family";
import type { RestoreResult, SafetyCopy } from "../../types/backup";
import buttons from "../../components/buttons.module.css";
import { restoreResultText, safetyCopyReasons, sizeText } from "./backupTexts";
import { RestoreDialog, type RestoreSource } from "./RestoreDialog";
import { SettingsCard } from "./SettingsCard";
import settingsStyles from "./SettingsPage.module.css";
import styles from "./RestoreCards.module.css";

/**
 * "从备份恢复" (a backup file the user picks) and "安全副本" (the copies the
 * core took before a wipe or a restore): both go through the same preview
 * and restore dialog. After a restore the family is loaded afresh and the
 * card says what changed and where the data from before went.
 */
export function RestoreCards() {
  const [source, setSource] = useState<RestoreSource | null>(null);
  const [resultLine, setResultLine] = useState("");
  const [copies, setCopies] = useState<SafetyCopy[] | null>(null);
  const [copiesFailure, setCopiesFailure] = useState("");

  const loadCopies = useCallback(async () => {
    try {
      setCopies(await runCommand("list_safety_copies"));
      setCopiesFailure("");
    } catch (err) {
      if (err instanceof SessionEndedError) return;
      setCopiesFailure(failureText(err, "无法读取安全副本列表。"));
    }
  }, []);

  useEffect(() => {
    void loadCopies();
  }, [loadCopies]);

  async function restored(result: RestoreResult) {
    setSource(null);
    setResultLine(restoreResultText(result));
    void loadCopies();
    try {
      await reloadFamilyAfterRestore();
    } catch (err) {
      reportFailure(err, "数据已恢复，但未能重新载入家庭成员。");
    }
  }

  return (
    <>
      <SettingsCard icon={ArchiveRestore} title="从备份恢复">
        <p className={settingsStyles.explain}>
          选择以前导出的备份文件，先查看其中的内容，再决定合并还是替换。恢复前会自动为当前数据保存一份安全副本。
        </p>
        {/* The input itself stays in the page (visually hidden) so the keyboard and the GTK file chooser reach it. */}
        <label className={`${buttons.secondary} ${settingsStyles.export} ${styles.chooser}`}>
          选择备份文件…
          <input
            type="file"
            accept=".json,application/json"
            className={styles.fileInput}
            onChange={(event) => {
              const file = event.target.files?.[0];
              // Cleared, so choosing the same file again is a new choice.
              event.target.value = "";
              if (!file) return;
              setResultLine("");
              setSource({ kind: "file", file });
            }}
          />
        </label>
        {resultLine && (
          <p role="status" className={settingsStyles.saved}>
            {resultLine}
          </p>
        )}
      </SettingsCard>
      <SettingsCard icon={History} title="安全副本">
        <p className={settingsStyles.explain}>清除数据或从备份恢复之前，应用会自动保存一份当时的数据（保留最近 10 份）。</p>
        {copiesFailure && <p className={styles.failure}>{copiesFailure}</p>}
        {copies !== null && copies.length === 0 && <p className={styles.empty}>暂无安全副本</p>}
        {copies !== null && copies.length > 0 && (
          <ul className={styles.copies} aria-label="安全副本">
            {copies.map((copy) => (
              <li key={copy.file_name} className={styles.copy}>
                <span className={styles.copyWhen}>{copy.taken_at}</span>
                <span className={styles.copyWhat}>{`${safetyCopyReasons[copy.reason]} · ${sizeText(copy.size_bytes)}`}</span>
                <button
                  type="button"
                  className={`${buttons.secondary} ${styles.copyRestore}`}
                  aria-label={`恢复 ${copy.taken_at} 的安全副本`}
                  onClick={() => {
                    setResultLine("");
                    setSource({ kind: "safety", copy });
                  }}
                >
                  恢复…
                </button>
              </li>
            ))}
          </ul>
        )}
      </SettingsCard>
      {source && <RestoreDialog source={source} onCancel={() => setSource(null)} onRestored={(result) => void restored(result)} />}
    </>
  );
}
