import { Download } from "lucide-react";
import { downloadText } from "../lib/download";
import { useFileOutcome } from "../lib/useFileOutcome";
import { OpenFolderButton } from "./OpenFolderButton";
import styles from "./CsvExportButton.module.css";

/**
 * "导出 CSV": builds the file with `make` and hands it to the shell like the
 * backup (where the user chooses, the download folder first), then shows
 * where it went (with 打开文件夹) or why it failed.
 */
export function CsvExportButton(props: { make: () => Promise<{ fileName: string; text: string }>; label?: string }) {
  const { message, savedPath, expect, fail } = useFileOutcome();
  async function run() {
    try {
      const { fileName, text } = await props.make();
      expect();
      downloadText(text, fileName, "text/csv;charset=utf-8");
    } catch (err) {
      fail(`无法导出 CSV：${String(err)}`);
    }
  }
  return (
    <span className={styles.wrap}>
      <button type="button" className={styles.button} onClick={() => void run()}>
        <Download size={14} />
        {props.label ?? "导出 CSV"}
      </button>
      {message !== "" && (
        <span className={styles.status} role="status">
          {message}
        </span>
      )}
      <OpenFolderButton path={savedPath} />
    </span>
  );
}
