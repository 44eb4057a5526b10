import { useState } from "react";
import { errorText } from "../../lib/api/client";
import { errorTexts } from "../../generated/contract";
import { runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { EditorDialog } from "../../components/EditorDialog";
import { newPasswordProblem } from "../../lib/passwordRule";
import { PasswordField } from "./PasswordField";

interface Entries {
  old: string;
  next: string;
  confirmation: string;
}

/** What keeps the entries from being sent, per field; the same length rule as at setup. */
export function passwordChangeProblems(entries: Entries): Partial<Record<keyof Entries, string>> {
  const problems: Partial<Record<keyof Entries, string>> = {};
  if (entries.old === "") problems.old = "请输入当前主密码";
  const problem = newPasswordProblem(entries.next, entries.confirmation);
  if (problem) problems[problem.field === "password" ? "next" : "confirmation"] = problem.text;
  return problems;
}

/**
 * Changes the master password: the current one, the new one twice. The core
 * checks the current password and keeps the data as it is; a wrong current
 * password changes nothing and is said at its field.
 */
export function ChangePasswordDialog(props: { onClose: () => void }) {
  const [entries, setEntries] = useState<Entries>({ old: "", next: "", confirmation: "" });
  const [showProblems, setShowProblems] = useState(false);
  const [refused, setRefused] = useState("");
  const [busy, setBusy] = useState(false);
  const problems = showProblems ? passwordChangeProblems(entries) : {};

  async function save() {
    if (busy) return;
    if (Object.keys(passwordChangeProblems(entries)).length > 0) {
      setShowProblems(true);
      return;
    }
    setBusy(true);
    try {
      await runCommand("change_master_password", { oldPassword: entries.old, newPassword: entries.next });
    } catch (err) {
      setBusy(false);
      const text = errorText(err);
      setRefused(text === errorTexts.wrongPassword ? "当前主密码不对，密码未修改。" : text);
      return;
    }
    usePageStore.getState().setNotice({ text: "主密码已修改，下次解锁请使用新密码。" });
    props.onClose();
  }

  const change = (key: keyof Entries) => (value: string) => {
    setEntries((now) => ({ ...now, [key]: value }));
    setRefused("");
  };

  return (
    <EditorDialog title="修改主密码" width={380} onCancel={props.onClose} onSave={() => void save()}>
      <PasswordField label="当前主密码" value={entries.old} problem={refused || problems.old} onChange={change("old")} />
      <PasswordField label="新主密码" value={entries.next} problem={problems.next} onChange={change("next")} />
      <PasswordField
        label="确认新主密码"
        value={entries.confirmation}
        problem={problems.confirmation}
        onChange={change("confirmation")}
      />
    </EditorDialog>
  );
}
