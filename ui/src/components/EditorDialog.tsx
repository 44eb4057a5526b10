import type { ReactNode } from "react";
import buttons from "./buttons.module.css";
import styles from "./Dialog.module.css";
import { Dialog } from "./Dialog";
import { Toasts } from "./Toasts";

/**
 * An editor as a modal dialog: its fields in a form, so Enter in a field
 * saves; "取消" (onCancel) discards the edits. Neither a click on the dark
 * layer nor Escape closes it, so a stray key never drops what was typed.
 * A failed save's message shows inside the dialog, above its buttons.
 */
export function EditorDialog(props: {
  title: string;
  width: number;
  scrollable?: boolean;
  /** The save button's label ("保存" unless given). */
  saveLabel?: string;
  /** While true the save button is disabled (the save is running). */
  saving?: boolean;
  onCancel: () => void;
  onSave: () => void;
  children?: ReactNode;
}) {
  return (
    <Dialog label={props.title} width={props.width} scrollable={props.scrollable}>
      <form
        className={styles.form}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          props.onSave();
        }}
      >
        <h3 className={styles.title}>{props.title}</h3>
        <div className={styles.fields}>{props.children}</div>
        <Toasts placement="dialog" />
        <div className={styles.footer}>
          <button type="button" className={buttons.secondary} onClick={props.onCancel}>
            取消
          </button>
          <button type="submit" className={buttons.primary} disabled={props.saving}>
            {props.saveLabel ?? "保存"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
