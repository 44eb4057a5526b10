import { useRef, useState, type ReactNode } from "react";
import buttons from "./buttons.module.css";
import fields from "./fields.module.css";
import styles from "./Dialog.module.css";
import { Dialog } from "./Dialog";

/**
 * Asks before an action that cannot be taken back. `message` names what is
 * affected ("删除成员 李国强 及其全部记录？"). "取消" has the focus and
 * Escape cancels, so Enter alone never confirms. With `askPassword`, the
 * dialog asks for the master password and hands it to `onConfirm`, which
 * answers with a message when it refuses (shown under the field).
 */
export function ConfirmDialog(props: {
  title: string;
  message: ReactNode;
  confirmLabel: string;
  askPassword?: boolean;
  onConfirm: (password: string) => Promise<string | null | void> | void;
  onCancel: () => void;
}) {
  const cancel = useRef<HTMLButtonElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);
  const [password, setPassword] = useState("");
  const [problem, setProblem] = useState("");
  const [busy, setBusy] = useState(false);

  async function confirm() {
    if (busy) return;
    if (props.askPassword && password === "") {
      setProblem("请输入主密码");
      passwordField.current?.focus();
      return;
    }
    setBusy(true);
    const refused = await props.onConfirm(password);
    setBusy(false);
    if (refused) {
      setProblem(refused);
      passwordField.current?.focus();
    }
  }

  return (
    <Dialog
      label={props.title}
      role="alertdialog"
      width={380}
      initialFocus={props.askPassword ? passwordField : cancel}
      onEscape={props.onCancel}
    >
      <h3 className={styles.title}>{props.title}</h3>
      <div className={styles.fields}>
        <p className={styles.message}>{props.message}</p>
        {props.askPassword && (
          <label className={fields.labelled}>
            <span className={fields.caption}>主密码</span>
            <input
              ref={passwordField}
              type="password"
              value={password}
              aria-invalid={problem !== ""}
              aria-describedby={problem ? "confirm-problem" : undefined}
              onChange={(e) => {
                setPassword(e.target.value);
                setProblem("");
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  void confirm();
                }
              }}
              className={fields.field}
            />
          </label>
        )}
        {problem && (
          <p id="confirm-problem" aria-live="polite" className={fields.problem}>
            {problem}
          </p>
        )}
      </div>
      <div className={styles.footer}>
        <button ref={cancel} type="button" className={buttons.secondary} onClick={props.onCancel}>
          取消
        </button>
        <button type="button" className={buttons.danger} disabled={busy} onClick={() => void confirm()}>
          {props.confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}
