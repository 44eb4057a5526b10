import { useEffect, useState } from "react";
import { KeyRound, Shield, Trash2 } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { errorText } from "../../lib/api/client";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { errorTexts } from "../../generated/contract";
import { usePageStore } from "../../store/page-store";
import { halfWidth } from "../../lib/input/typed";
import { reloadPage } from "../../lib/reload";
import type { AppSettings } from "../../types";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { ChangePasswordDialog } from "./ChangePasswordDialog";
import { BackupExportCard } from "./BackupExportCard";
import { ReminderSettingsCard } from "./ReminderSettingsCard";
import { RestoreCards } from "./RestoreCards";
import { DeletedItemsCard } from "./DeletedItemsCard";
import buttons from "../../components/buttons.module.css";
import fields from "../../components/fields.module.css";
import { SettingsCard } from "./SettingsCard";
import styles from "./SettingsPage.module.css";

/** The longest idle time the auto-lock accepts: a day. */
export const MAX_AUTO_LOCK_MINUTES = 1440;

/** The minutes a typed text stands for (full-width digits too), or null when it is not a whole number from 1 to 1440. */
export function minutesFromText(text: string): number | null {
  const plain = halfWidth(text);
  if (!/^\d+$/.test(plain)) return null;
  const minutes = Number(plain);
  return minutes >= 1 && minutes <= MAX_AUTO_LOCK_MINUTES ? minutes : null;
}

/**
 * Auto-lock minutes, the reminders' switches, the master password, the backup
 * download, restoring a backup or a safety copy, the recently deleted items,
 * and the wipe of all data.
 */
export function SettingsPage() {
  const [settings, setSettings] = useState<AppSettings>({ auto_lock_minutes: 5, default_member_id: "" });
  // Counts the deleted items with files put back or discarded here: the space line reads again on each.
  const [filesChanged, setFilesChanged] = useState(0);
  // The text being typed; null shows the saved number. Saved on Enter or when the field is left.
  const [typed, setTyped] = useState<string | null>(null);
  const [minutesProblem, setMinutesProblem] = useState("");
  const [savedLine, setSavedLine] = useState("");
  const [askingWipe, setAskingWipe] = useState(false);
  const [changingPassword, setChangingPassword] = useState(false);

  useEffect(() => {
    runCommand("get_settings")
      .then(setSettings)
      .catch((err: unknown) => reportReadFailure(err, "未能读取设置，显示的是默认值。"));
  }, []);

  /**
   * Saves the typed minutes: a whole number from 1 to 1440, else the field
   * says so and nothing is saved. An emptied field goes back to the saved
   * number. The field is never redrawn while it is being typed in.
   */
  async function saveMinutes() {
    if (typed === null) return;
    if (typed.trim() === "") {
      setTyped(null);
      setMinutesProblem("");
      return;
    }
    const minutes = minutesFromText(typed);
    if (minutes === null) {
      setMinutesProblem(`请输入 1 到 ${MAX_AUTO_LOCK_MINUTES} 之间的整数分钟。`);
      return;
    }
    const next: AppSettings = { ...settings, auto_lock_minutes: minutes };
    try {
      await runCommand("save_settings", { settings: next });
    } catch (err) {
      reportFailure(err, "未能保存自动锁定时间。");
      return;
    }
    usePageStore.getState().setAutoLockMinutes(minutes);
    setSettings(next);
    setTyped(null);
    setMinutesProblem("");
    setSavedLine(`已保存：${minutes} 分钟无操作后自动锁定。`);
  }

  /** Saves whether a desktop lock or a suspend locks the app too. */
  async function saveDesktopLock(enabled: boolean) {
    const next: AppSettings = { ...settings, lock_on_desktop_lock: enabled };
    try {
      await runCommand("save_settings", { settings: next });
    } catch (err) {
      reportFailure(err, "未能保存锁定设置。");
      return;
    }
    setSettings(next);
    setSavedLine(enabled ? "已保存：桌面锁屏或电脑休眠时锁定本应用。" : "已保存：桌面锁屏或电脑休眠时不再锁定本应用。");
  }

  /** Checks the master password through the core, then wipes; answers what refused it. */
  async function wipe(password: string): Promise<string | null> {
    try {
      await runCommand("unlock", { password });
    } catch (err) {
      const text = errorText(err);
      return text === errorTexts.wrongPassword ? "密码错误，未清除任何数据。" : text;
    }
    try {
      await runCommand("wipe_all_data");
    } catch (err) {
      setAskingWipe(false);
      reportFailure(err, "未能清除数据。");
      return null;
    }
    reloadPage();
    return null;
  }

  return (
    <div className={styles.page}>
      <h2 className={styles.heading}>设置</h2>
      <div className={styles.cards}>
        <SettingsCard icon={Shield} title="自动锁定">
          <div className={styles.row}>
            <input
              type="text"
              inputMode="numeric"
              aria-label="自动锁定分钟"
              aria-invalid={minutesProblem ? true : undefined}
              aria-describedby="minutes-hint"
              value={typed ?? String(settings.auto_lock_minutes)}
              onChange={(e) => {
                setTyped(e.target.value);
                setSavedLine("");
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") void saveMinutes();
              }}
              onBlur={() => void saveMinutes()}
              className={styles.minutes}
            />
            <span id="minutes-hint" className={styles.hint}>
              分钟无操作后自动锁定（按回车保存）
            </span>
          </div>
          <label className={styles.switchRow}>
            <input
              type="checkbox"
              checked={settings.lock_on_desktop_lock ?? true}
              onChange={(e) => void saveDesktopLock(e.target.checked)}
            />
            锁屏或休眠时锁定
          </label>
          {minutesProblem && (
            <p aria-live="polite" className={fields.problem}>
              {minutesProblem}
            </p>
          )}
          {savedLine && (
            <p role="status" className={styles.saved}>
              {savedLine}
            </p>
          )}
        </SettingsCard>
        <ReminderSettingsCard settings={settings} onSettingsSaved={setSettings} />
        <SettingsCard icon={KeyRound} title="主密码">
          <p className={styles.explain}>
            主密码用来锁定本应用：锁定后须输入主密码才能查看数据。数据文件本身靠系统的文件权限保护，只有您的系统账户能读取；要防止电脑丢失或被盗时数据被读出，请开启系统的全盘加密。
          </p>
          <button type="button" onClick={() => setChangingPassword(true)} className={`${buttons.secondary} ${styles.export}`}>
            修改主密码
          </button>
        </SettingsCard>
        <BackupExportCard filesChanged={filesChanged} />
        <RestoreCards />
        <DeletedItemsCard onFilesChanged={() => setFilesChanged((count) => count + 1)} />
        <section className={styles.dangerCard} aria-label="清除数据">
          <button type="button" onClick={() => setAskingWipe(true)} className={`${buttons.danger} ${styles.wipe}`}>
            <Trash2 size={16} aria-hidden />
            清除所有数据
          </button>
          <p className={styles.warning}>
            此操作将删除全家的所有健康记录和设置。清除前会自动保存一份安全副本（保留最近 10 份），可在“安全副本”中恢复。
          </p>
        </section>
      </div>
      {changingPassword && <ChangePasswordDialog onClose={() => setChangingPassword(false)} />}
      {askingWipe && (
        <ConfirmDialog
          title="清除所有数据"
          message="确定清除全家的所有健康记录和设置？清除前会在数据文件夹的 backups 中自动保存一份未加密的安全副本（保留最近 10 份），可在“安全副本”中恢复。请输入主密码确认。"
          confirmLabel="清除所有数据"
          askPassword
          onConfirm={wipe}
          onCancel={() => setAskingWipe(false)}
        />
      )}
    </div>
  );
}
