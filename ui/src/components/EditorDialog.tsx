import type { ReactNode } from "react";
import buttons from "./buttons.module.css";
import styles from "./EditorDialog.module.css";

/**
 * A modal editor over the whole window (sidebar included), below the error
 * toast. Neither a click on the dark layer nor a key closes it: only
 * "取消" (onCancel) or a successful "保存" (onSave, decided by the caller).
 */
export function EditorDialog(props: {
  title: string;
  width: number;
  scrollable?: boolean;
  onCancel: () => void;
  onSave: () => void;
  children?: ReactNode;
}) {
  return (
    <div className={styles.backdrop}>
      <div
        role="dialog"
        aria-label={props.title}
        className={props.scrollable ? `${styles.panel} ${styles.scrollable}` : styles.panel}
        style={{ width: props.width }}
      >
        <h3 className={styles.title}>{props.title}</h3>
        <div className={styles.fields}>{props.children}</div>
        <div className={styles.footer}>
          <button type="button" className={buttons.secondary} onClick={props.onCancel}>
            取消
          </button>
          <button type="button" className={buttons.primary} onClick={props.onSave}>
            保存
          </button>
        </div>
      </div>
    </div>
  );
}
