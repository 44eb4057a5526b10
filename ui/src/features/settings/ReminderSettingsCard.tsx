import { useEffect, useState } from "react";
import { Bell } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import type { AppSettings } from "../../types";
import type { ReminderStatus } from "../../generated/contract";
import { SettingsCard } from "./SettingsCard";
import styles from "./SettingsPage.module.css";

/**
 * The reminders' switches: whether the background mode starts at login (the
 * user's autostart entry, written or removed by the core), and whether a
 * notification names the medicine (a setting in the database). Says so when
 * the session has no notification service to show reminders.
 */
export function ReminderSettingsCard(props: { settings: AppSettings; onSettingsSaved: (next: AppSettings) => void }) {
  const [status, setStatus] = useState<ReminderStatus | null>(null);
  const [savedLine, setSavedLine] = useState("");

  useEffect(() => {
    runCommand("get_reminder_status")
      .then(setStatus)
      .catch((err: unknown) => reportReadFailure(err, "未能读取提醒设置。"));
  }, []);

  async function saveBackground(enabled: boolean) {
    try {
      setStatus(await runCommand("set_background_reminders", { enabled }));
    } catch (err) {
      reportFailure(err, "未能更改登录后在后台提醒。");
      return;
    }
    setSavedLine(enabled ? "已保存：登录后在后台提醒用药。" : "已保存：登录后不再在后台提醒，只在窗口打开时提醒。");
  }

  async function saveNames(enabled: boolean) {
    const next: AppSettings = { ...props.settings, show_medicine_names: enabled };
    try {
      await runCommand("save_settings", { settings: next });
    } catch (err) {
      reportFailure(err, "未能保存通知设置。");
      return;
    }
    props.onSettingsSaved(next);
    setSavedLine(enabled ? "已保存：通知中显示药名和剂量。" : `已保存：通知中只显示“某某 的用药时间到了”。`);
  }

  return (
    <SettingsCard icon={Bell} title="用药提醒">
      <p className={styles.explain}>
        提醒以桌面通知出现，可直接选择“已服用”“稍后 10 分钟”或“跳过”。关闭窗口后由后台提醒继续发出，无需输入主密码。
      </p>
      <label className={styles.switchRow}>
        <input
          type="checkbox"
          checked={status?.starts_at_login ?? false}
          disabled={status === null}
          aria-describedby="reminder-service"
          onChange={(e) => void saveBackground(e.target.checked)}
        />
        登录后在后台提醒
      </label>
      {status && !status.notification_service && (
        <p id="reminder-service" className={styles.warning}>
          未找到桌面通知服务：提醒现在无法显示。请在系统中启用通知后再试。
        </p>
      )}
      <label className={styles.switchRow}>
        <input
          type="checkbox"
          checked={props.settings.show_medicine_names ?? true}
          onChange={(e) => void saveNames(e.target.checked)}
        />
        通知中显示药名
      </label>
      {savedLine && (
        <p role="status" className={styles.saved}>
          {savedLine}
        </p>
      )}
    </SettingsCard>
  );
}
