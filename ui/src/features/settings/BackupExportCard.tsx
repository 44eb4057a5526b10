import { useState } from "react";
import { Download } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { downloadText } from "../../lib/download";
import { useFileOutcome } from "../../lib/useFileOutcome";
import { OpenFolderButton } from "../../components/OpenFolderButton";
import buttons from "../../components/buttons.module.css";
import { backupFileName, encryptedBackupFileName } from "./backupTexts";
import { EncryptedExportDialog } from "./EncryptedExportDialog";
import { SettingsCard } from "./SettingsCard";
import { AttachmentUsageLine } from "../../components/attachments/AttachmentUsageLine";
import styles from "./SettingsPage.module.css";

/**
 * The backup download: encrypted with a backup password unless the user
 * turns that off for a readable file. Either way the shell saves it where
 * the user chooses (the download folder first) and the card says where,
 * with 打开文件夹. The space the files take is read again when
 * `filesChanged` changes.
 */
export function BackupExportCard(props: { filesChanged?: number }) {
  // On for every visit of the page: a readable file is a choice made each time.
  const [encrypted, setEncrypted] = useState(true);
  const [askingPassword, setAskingPassword] = useState(false);
  const outcome = useFileOutcome();

  function save(text: string, fileName: string) {
    outcome.expect();
    downloadText(text, fileName, "application/json");
  }

  async function exportPlain() {
    try {
      save(await runCommand("export_data"), backupFileName());
    } catch (err) {
      outcome.fail("");
      reportFailure(err, "未能导出数据备份。");
    }
  }

  return (
    <SettingsCard icon={Download} title="数据备份">
      <label className={styles.switchRow}>
        <input type="checkbox" checked={encrypted} onChange={(e) => setEncrypted(e.target.checked)} />
        加密备份
      </label>
      <p className={styles.explain}>
        {encrypted
          ? "备份文件用您设置的备份密码加密，没有密码无法读取；恢复时需要输入该密码。"
          : "备份文件是未加密的 JSON，任何拿到文件的人都能读取全家的健康记录。"}
      </p>
      <AttachmentUsageLine className={styles.explain} readAgain={props.filesChanged} />
      <button
        type="button"
        onClick={() => (encrypted ? setAskingPassword(true) : void exportPlain())}
        className={`${buttons.secondary} ${styles.export}`}
      >
        <Download size={16} aria-hidden />
        导出数据备份
      </button>
      {outcome.message && (
        <p role="status" className={styles.saved}>
          {outcome.message}
        </p>
      )}
      <OpenFolderButton path={outcome.savedPath} />
      {askingPassword && (
        <EncryptedExportDialog
          onCancel={() => setAskingPassword(false)}
          onExported={(text) => {
            setAskingPassword(false);
            save(text, encryptedBackupFileName());
          }}
        />
      )}
    </SettingsCard>
  );
}
