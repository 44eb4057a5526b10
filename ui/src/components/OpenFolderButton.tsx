import { useState } from "react";
import { FolderOpen } from "lucide-react";
import { shellActions } from "../lib/shellActions";
import styles from "./OpenFolderButton.module.css";

/**
 * "打开文件夹" after a file was saved: asks the shell to show `path` in its
 * folder. Nothing while no file was saved (`path` ""), or outside the app.
 * A folder that cannot be opened is said beside the button.
 */
export function OpenFolderButton(props: { path: string }) {
  const [problem, setProblem] = useState("");
  const shell = shellActions();
  if (props.path === "" || !shell?.showFile) return null;
  const showFile = shell.showFile.bind(shell);
  async function open() {
    setProblem("");
    try {
      await showFile(props.path);
    } catch (err) {
      setProblem(`无法打开文件夹：${err instanceof Error ? err.message : String(err)}`);
    }
  }
  return (
    <span className={styles.wrap}>
      <button type="button" className={styles.button} onClick={() => void open()}>
        <FolderOpen size={14} aria-hidden />
        打开文件夹
      </button>
      {problem && (
        <span role="alert" className={styles.problem}>
          {problem}
        </span>
      )}
    </span>
  );
}
