import { useEffect, useRef, useState } from "react";
import { Download, Shield, Trash2 } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { parseIntegerField } from "../../lib/numbers";
import { todayUtc } from "../../lib/values";
import { downloadText } from "../../lib/download";
import { reloadPage } from "../../lib/reload";
import type { AppSettings } from "../../types";
import buttons from "../../components/buttons.module.css";
import styles from "./SettingsPage.module.css";

/** The name of a backup file saved today: health_backup_YYYY-MM-DD.json, UTC date. */
export function backupFileName(): string {
  return `health_backup_${todayUtc()}.json`;
}

/** The minutes a typed text saves: its leading integer, or 5 when it gives none or 0. */
export function minutesFromText(text: string): number {
  const minutes = parseIntegerField(text);
  return minutes === null || minutes === 0 ? 5 : minutes;
}

/** Auto-lock minutes, the backup download and the wipe of all data. */
export function SettingsPage() {
  const [settings, setSettings] = useState<AppSettings>({ auto_lock_minutes: 5, default_member_id: "" });
  // The text being typed, shown only while its save is on its way; null shows the saved number.
  const [typed, setTyped] = useState<string | null>(null);
  const latestTyped = useRef<string | null>(null);
  const saved = useRef(settings);

  useEffect(() => {
    runCommand("get_settings")
      .then((answer) => {
        saved.current = answer;
        setSettings(answer);
      })
      .catch(() => {});
  }, []);

  /**
   * Every change of the field saves at once. The typed text stays visible
   * while its save is pending, so the next keystroke extends what was typed
   * ("9" then "90"); when the answer for the latest text arrives, the field
   * shows the saved number (5 for an emptied field or 0), or the previous
   * one after a failure.
   */
  async function changeMinutes(input: HTMLInputElement) {
    // Text the field cannot read as a number yet (a lone "-") is no change of its value.
    if (input.validity?.badInput) return;
    const text = input.value;
    latestTyped.current = text;
    setTyped(text);
    const next: AppSettings = { ...saved.current, auto_lock_minutes: minutesFromText(text) };
    try {
      await runCommand("save_settings", { settings: next });
      saved.current = next;
      usePageStore.getState().setAutoLockMinutes(next.auto_lock_minutes);
      setSettings(next);
    } catch (err) {
      reportFailure(err);
    }
    if (latestTyped.current === text) {
      latestTyped.current = null;
      setTyped(null);
    }
  }

  async function exportBackup() {
    try {
      const text = await runCommand("export_data");
      downloadText(text, backupFileName(), "application/json");
    } catch (err) {
      reportFailure(err);
    }
  }

  async function wipe() {
    if (!window.confirm("确定清除所有数据？此操作不可逆！")) return;
    try {
      await runCommand("wipe_all_data");
    } catch (err) {
      reportFailure(err);
      return;
    }
    reloadPage();
  }

  return (
    <div className={styles.page}>
      <h2 className={styles.heading}>设置</h2>
      <div className={styles.cards}>
        <div className={styles.card}>
          <div className={styles.cardHeading}>
            <Shield size={16} className={styles.cardHeadingIcon} aria-hidden />
            <span className={styles.cardTitle}>自动锁定</span>
          </div>
          <div className={styles.row}>
            <input
              type="number"
              aria-label="自动锁定分钟"
              min={1}
              max={60}
              value={typed ?? String(settings.auto_lock_minutes)}
              onChange={(e) => void changeMinutes(e.target)}
              className={styles.minutes}
            />
            <span className={styles.hint}>分钟无操作后自动锁定</span>
          </div>
        </div>
        <div className={styles.card}>
          <button type="button" onClick={() => void exportBackup()} className={`${buttons.secondary} ${styles.export}`}>
            <Download size={16} aria-hidden />
            导出数据备份
          </button>
        </div>
        <div className={styles.dangerCard}>
          <button type="button" onClick={() => void wipe()} className={`${buttons.danger} ${styles.wipe}`}>
            <Trash2 size={16} aria-hidden />
            清除所有数据
          </button>
          <div className={styles.warning}>此操作将删除所有健康记录和设置，不可恢复。</div>
        </div>
      </div>
    </div>
  );
}
