import { useState } from "react";
import { failureText, runCommand, SessionEndedError } from "../../lib/api/run-command";
import { newPasswordProblem } from "../../lib/passwordRule";
import { EditorDialog } from "../../components/EditorDialog";
import dialogStyles from "../../components/Dialog.module.css";
import fields from "../../components/fields.module.css";
import { PasswordField } from "./PasswordField";

/**
 * Asks for the password of an encrypted backup (twice, the same length rule
 * as the master password; it may be the master password) and has the core
 * export the backup encrypted with it. The password lives only in this
 * dialog's state and goes with it. `onExported` gets the encrypted text.
 */
export function EncryptedExportDialog(props: { onCancel: () => void; onExported: (text: string) => void }) {
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [showProblem, setShowProblem] = useState(false);
  const [failure, setFailure] = useState("");
  const [busy, setBusy] = useState(false);
  const problem = showProblem ? newPasswordProblem(password, confirmation) : null;

  async function exportEncrypted() {
    if (busy) return;
    if (newPasswordProblem(password, confirmation)) {
      setShowProblem(true);
      return;
    }
    setBusy(true);
    setFailure("");
    let text: string;
    try {
      text = await runCommand("export_encrypted_backup", { password });
    } catch (err) {
      if (err instanceof SessionEndedError) return;
      setBusy(false);
      setFailure(failureText(err, "未能导出加密备份。"));
      return;
    }
    props.onExported(text);
  }

  return (
    <EditorDialog
      title="加密备份"
      width={400}
      saveLabel={busy ? "正在加密…" : "导出"}
      saving={busy}
      onCancel={props.onCancel}
      onSave={() => void exportEncrypted()}
    >
      <p className={dialogStyles.message}>
        为这份备份设置密码（至少4位，可以与主密码相同）。恢复时需要输入它；密码不会被保存，忘记后这份备份将无法打开。
      </p>
      <PasswordField
        label="备份密码"
        value={password}
        problem={problem?.field === "password" ? problem.text : undefined}
        onChange={(value) => {
          setPassword(value);
          setFailure("");
        }}
      />
      <PasswordField
        label="确认备份密码"
        value={confirmation}
        problem={problem?.field === "confirmation" ? problem.text : undefined}
        onChange={(value) => {
          setConfirmation(value);
          setFailure("");
        }}
      />
      {failure && (
        <p role="alert" className={fields.problem}>
          {failure}
        </p>
      )}
    </EditorDialog>
  );
}
