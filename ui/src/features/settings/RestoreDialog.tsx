import { useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/api/client";
import { errorTexts } from "../../generated/contract";
import { SessionEndedError, failureText, runCommand } from "../../lib/api/run-command";
import type { BackupMemberPreview, BackupPreview, RestoreMode, RestoreResult, SafetyCopy } from "../../types/backup";
import { Dialog } from "../../components/Dialog";
import buttons from "../../components/buttons.module.css";
import dialogStyles from "../../components/Dialog.module.css";
import fields from "../../components/fields.module.css";
import {
  backupFileSizeProblem,
  dueTotalsText,
  labTotalsText,
  isEncryptedBackup,
  modeNames,
  replaceLossText,
  safetyCopyReasons,
  splitReadFailure,
} from "./backupTexts";
import { PasswordField } from "./PasswordField";
import styles from "./RestoreDialog.module.css";

/** Where the backup comes from: a file the user chose, or one of the core's safety copies. */
export type RestoreSource = { kind: "file"; file: File } | { kind: "safety"; copy: SafetyCopy };

/** The core's answers about the backup password, which the password step shows at its field. */
const PASSWORD_TEXTS: string[] = [errorTexts.backupPasswordNeeded, errorTexts.backupPasswordWrong];

type Stage =
  | { kind: "loading"; text: string }
  | { kind: "password" }
  | { kind: "failed"; text: string }
  | { kind: "preview"; preview: BackupPreview };

const modeExplanations: Record<RestoreMode, string> = {
  merge:
    "保留本机现有的数据，加入备份中本机还没有的成员、体征和档案。同一条内容两边都有时，保留较新的一份（比较修改时间，没有修改时间的比较创建时间）；一样新时保留本机的。",
  replace: "先删除本机现有的全部成员、体征和档案，再换成备份中的内容：恢复后的数据与备份完全一致。需要输入主密码确认。",
};

/** "2024-01-05 至 2026-12-01", one date when both are the same, or "无日期" for a member without entries. */
function dateRange(member: BackupMemberPreview): string {
  if (member.first_date === "" && member.last_date === "") return "无日期";
  if (member.first_date === member.last_date) return member.first_date;
  return `${member.first_date} 至 ${member.last_date}`;
}

function sourceLine(source: RestoreSource): string {
  if (source.kind === "file") return `文件：${source.file.name}`;
  return `安全副本：${source.copy.taken_at}（${safetyCopyReasons[source.copy.reason]}）`;
}

/**
 * Restores a backup in steps: reads it (asking for the backup password when
 * it is encrypted), shows what it holds, lets the user choose merge or
 * replace (replace asks for the master password, which goes with the restore
 * and is checked by the core as unlock checks it), then restores. Nothing
 * changes before the last step; a failure is said in the dialog and leaves it
 * open. Escape and "取消" back out at any step except while the restore runs.
 * `onRestored` gets the core's account of what it did.
 */
export function RestoreDialog(props: {
  source: RestoreSource;
  onCancel: () => void;
  onRestored: (result: RestoreResult) => void;
}) {
  const { source } = props;
  const [stage, setStage] = useState<Stage>({ kind: "loading", text: "正在读取备份…" });
  const backup = useRef("");
  // Whether the backup is encrypted: its password then goes with the preview and the restore.
  const encrypted = useRef(false);
  const [backupPassword, setBackupPassword] = useState("");
  const [mode, setMode] = useState<RestoreMode>("merge");
  const [masterPassword, setMasterPassword] = useState("");
  // What is wrong with the password asked for at this step, shown at its field.
  const [problem, setProblem] = useState("");
  // Why the last restore failed, shown above the buttons.
  const [failure, setFailure] = useState("");
  const [busy, setBusy] = useState(false);
  // False once the dialog has closed: a late answer then changes nothing.
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  /** Asks the core what the backup holds; an encrypted one goes with its password. */
  async function preview(password?: string) {
    setStage({ kind: "loading", text: "正在读取备份内容…" });
    try {
      const answer = await runCommand("preview_backup", { backup: backup.current, ...(password === undefined ? {} : { password }) });
      if (open.current) setStage({ kind: "preview", preview: answer });
    } catch (err) {
      if (!open.current || err instanceof SessionEndedError) return;
      const text = errorText(err);
      // The core may find an envelope the page did not recognise (it then asks for the password too).
      if (PASSWORD_TEXTS.includes(text)) {
        encrypted.current = true;
        if (password !== undefined) setProblem(text);
        setStage({ kind: "password" });
      } else {
        setStage({ kind: "failed", text: failureText(err, "未能读取备份。") });
      }
    }
  }

  useEffect(() => {
    let current = true;
    async function read() {
      const tooLarge = source.kind === "file" ? backupFileSizeProblem(source.file.size) : null;
      if (tooLarge) {
        setStage({ kind: "failed", text: tooLarge });
        return;
      }
      let text: string;
      try {
        text = source.kind === "file" ? await source.file.text() : await runCommand("read_safety_copy", { fileName: source.copy.file_name });
      } catch (err) {
        if (current && !(err instanceof SessionEndedError)) {
          setStage({ kind: "failed", text: failureText(err, source.kind === "file" ? "无法读取所选文件。" : "无法读取这份安全副本。") });
        }
        return;
      }
      if (!current) return;
      backup.current = text;
      encrypted.current = isEncryptedBackup(text);
      if (encrypted.current) setStage({ kind: "password" });
      else await preview();
    }
    void read();
    return () => {
      current = false;
    };
  }, [source]);

  function submitPassword() {
    if (backupPassword === "") {
      setProblem("请输入备份密码");
      return;
    }
    setProblem("");
    void preview(backupPassword);
  }

  async function restore() {
    if (busy) return;
    if (mode === "replace" && masterPassword === "") {
      setProblem("请输入主密码");
      return;
    }
    setBusy(true);
    setProblem("");
    setFailure("");
    const password = encrypted.current ? { password: backupPassword } : {};
    // Replace goes with the master password, which the core checks before it changes anything.
    const master = mode === "replace" ? { masterPassword } : {};
    let result: RestoreResult;
    try {
      result = await runCommand("restore_backup", { backup: backup.current, mode, ...password, ...master });
    } catch (err) {
      if (!open.current || err instanceof SessionEndedError) return;
      setBusy(false);
      if (mode === "replace" && errorText(err) === errorTexts.wrongPassword) setProblem("主密码错误，未做任何改动。");
      else setFailure(`${failureText(err, "未能恢复。")} 本机数据未做改动。`);
      return;
    }
    if (open.current) props.onRestored(result);
  }

  const cancel = () => {
    if (!busy) props.onCancel();
  };
  const title = source.kind === "file" ? "从备份恢复" : "从安全副本恢复";

  return (
    <Dialog label={title} width={560} scrollable onEscape={cancel}>
      <h3 className={dialogStyles.title}>{title}</h3>
      <p className={styles.source}>{sourceLine(source)}</p>
      <div className={dialogStyles.fields} aria-busy={stage.kind === "loading" || busy}>
        {stage.kind === "loading" && (
          <p role="status" className={styles.working}>
            {stage.text}
          </p>
        )}
        {stage.kind === "failed" && <ReadFailure text={stage.text} />}
        {stage.kind === "password" && (
          <form
            noValidate
            className={styles.preview}
            onSubmit={(event) => {
              event.preventDefault();
              submitPassword();
            }}
          >
            <p className={dialogStyles.message}>此备份已加密。请输入导出时设置的备份密码。</p>
            <PasswordField
              label="备份密码"
              value={backupPassword}
              problem={problem}
              focusOnMount
              onChange={(value) => {
                setBackupPassword(value);
                setProblem("");
              }}
            />
          </form>
        )}
        {stage.kind === "preview" && (
          <PreviewBody
            preview={stage.preview}
            mode={mode}
            busy={busy}
            masterPassword={masterPassword}
            problem={problem}
            onMode={(next) => {
              setMode(next);
              setProblem("");
              setFailure("");
            }}
            onMasterPassword={(value) => {
              setMasterPassword(value);
              setProblem("");
            }}
            onSubmit={() => void restore()}
          />
        )}
      </div>
      {failure && (
        <p role="alert" className={styles.failure}>
          {failure}
        </p>
      )}
      <div className={dialogStyles.footer}>
        <button type="button" className={buttons.secondary} disabled={busy} onClick={cancel}>
          {stage.kind === "failed" ? "关闭" : "取消"}
        </button>
        {stage.kind === "password" && (
          <button type="button" className={buttons.primary} onClick={submitPassword}>
            下一步
          </button>
        )}
        {stage.kind === "preview" && (
          <button
            type="button"
            className={mode === "replace" ? buttons.danger : buttons.primary}
            disabled={busy}
            onClick={() => void restore()}
          >
            {busy ? "正在恢复…" : `${modeNames[mode]}恢复`}
          </button>
        )}
      </div>
    </Dialog>
  );
}

/** What the backup holds, the choice of merge or replace, and the master password for replace. */
function PreviewBody(props: {
  preview: BackupPreview;
  mode: RestoreMode;
  busy: boolean;
  masterPassword: string;
  problem: string;
  onMode: (mode: RestoreMode) => void;
  onMasterPassword: (value: string) => void;
  onSubmit: () => void;
}) {
  const { preview } = props;
  return (
    <form
      noValidate
      className={styles.preview}
      onSubmit={(event) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      <p className={styles.totals}>
        {`格式版本 ${preview.format_version}${preview.encrypted ? " · 已加密" : ""} · ` +
          `${preview.member_count} 位成员、${preview.vital_count} 条体征、${preview.record_count} 条档案` +
          (preview.medication_count > 0 || preview.dose_count > 0
            ? `、${preview.medication_count} 个用药计划、${preview.dose_count} 条服药记录`
            : "") +
          dueTotalsText(preview) +
          labTotalsText(preview) +
          (preview.attachment_count > 0 ? `、${preview.attachment_count} 个附件` : "")}
      </p>
      <p className={styles.existing}>
        {preview.existing_ids > 0
          ? `其中 ${preview.existing_ids} 项（成员、体征或档案）本机已有。`
          : "备份中的内容本机都还没有。"}
      </p>
      {preview.members.length > 0 && (
        <ul className={styles.members} aria-label="备份中的成员">
          {preview.members.map((member) => (
            <li key={member.id} className={styles.member}>
              <span className={styles.memberName}>
                {member.name}
                {member.exists && <span className={styles.badge}>本机已有</span>}
              </span>
              <span className={styles.memberCounts}>
                {`体征 ${member.vital_count} 条 · 档案 ${member.record_count} 条` +
                  (member.lab_panel_count > 0 ? ` · 化验单 ${member.lab_panel_count} 张` : "") +
                  (member.attachment_count > 0 ? ` · 附件 ${member.attachment_count} 个` : "") +
                  ` · ${dateRange(member)}`}
              </span>
              {member.exists && member.vitals_not_here + member.records_not_here + member.lab_panels_not_here > 0 && (
                <span className={styles.memberCounts}>
                  {`本机没有的（新增或已在本机删除）：体征 ${member.vitals_not_here} 条 · 档案 ${member.records_not_here} 条` +
                    (member.lab_panels_not_here > 0 ? ` · 化验单 ${member.lab_panels_not_here} 张` : "") +
                    "，合并会带回"}
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
      {preview.problems.length > 0 && (
        <div className={styles.problems}>
          <p className={styles.problemsTitle}>读取时发现的问题：</p>
          <ul aria-label="发现的问题">
            {preview.problems.map((text, index) => (
              <li key={index}>{text}</li>
            ))}
          </ul>
        </div>
      )}
      <fieldset className={styles.modes} disabled={props.busy}>
        <legend className={fields.caption}>恢复方式</legend>
        {(["merge", "replace"] as const).map((mode) => (
          <label key={mode} className={styles.mode} data-selected={props.mode === mode}>
            <input type="radio" name="restore-mode" checked={props.mode === mode} onChange={() => props.onMode(mode)} />
            <span className={styles.modeName}>{modeNames[mode]}</span>
            <span className={styles.modeExplain}>{modeExplanations[mode]}</span>
          </label>
        ))}
      </fieldset>
      {props.mode === "replace" && <ReplaceLosses preview={preview} />}
      {props.mode === "replace" && (
        <PasswordField
          label="主密码"
          value={props.masterPassword}
          problem={props.problem}
          focusOnMount
          onChange={props.onMasterPassword}
        />
      )}
      <p className={styles.note}>恢复前会自动为本机当前的数据保存一份安全副本，可在“安全副本”中找回。</p>
    </form>
  );
}

/** What a replace deletes here, member by member (only those who lose something). */
function ReplaceLosses(props: { preview: BackupPreview }) {
  const lines = props.preview.replace_removes
    .map((loss) => ({ id: loss.id, text: replaceLossText(loss) }))
    .filter((line): line is { id: string; text: string } => line.text !== null);
  if (lines.length === 0) {
    return <p className={styles.existing}>替换不会删除本机的任何成员、体征或档案；两边都有的内容以备份为准。</p>;
  }
  return (
    <div className={styles.losses}>
      <p className={styles.lossesTitle}>替换将删除本机的以下数据（删除前会保存安全副本）：</p>
      <ul aria-label="替换将删除的本机数据">
        {lines.map((line) => (
          <li key={line.id}>{line.text}</li>
        ))}
      </ul>
    </div>
  );
}

/** Why the backup could not be read: the plain sentence first, the technical detail smaller below it. */
function ReadFailure(props: { text: string }) {
  const { plain, detail } = splitReadFailure(props.text);
  return (
    <div role="alert" className={styles.failure}>
      <p className={detail === "" ? undefined : styles.failurePlain}>{plain}</p>
      {detail !== "" && <p className={styles.failureDetail}>详细信息：{detail}</p>}
    </div>
  );
}
