import { useEffect, useRef, useState } from "react";
import { Download, Shield, Trash2 } from "lucide-react";
import { runCommand } from "../../store/run-command";
import { usePageStore } from "../../store/page-store";
import { parseIntegerField } from "../../lib/numbers";
import { todayUtc } from "../../lib/values";
import { downloadText } from "../../lib/download";
import { reloadPage } from "../../lib/reload";
import type { AppSettings } from "../../types";

/** The name of a backup file saved today: health_backup_YYYY-MM-DD.json, UTC date. */
export function backupFileName(): string {
  return `health_backup_${todayUtc()}.json`;
}

/** The minutes a typed text saves: its leading integer, or 5 when it gives none or 0. */
export function minutesFromText(text: string): number {
  const minutes = parseIntegerField(text);
  return minutes === null || minutes === 0 ? 5 : minutes;
}

const cardStyle: React.CSSProperties = {
  padding: 16,
  borderRadius: 12,
  background: "var(--bg-secondary)",
  border: "1px solid var(--border)",
};

const rowButton: React.CSSProperties = {
  display: "flex",
  alignItems: "center",
  gap: 8,
  padding: "10px 16px",
  borderRadius: 8,
  fontSize: 14,
  cursor: "pointer",
};

/** Auto-lock minutes, the backup download and the wipe of all data. */
export function SettingsPage() {
  const setError = usePageStore((s) => s.setError);
  const [settings, setSettings] = useState<AppSettings>({ auto_lock_minutes: 5, default_member_id: "" });
  // The text being typed, shown only while its save is on its way; null shows the saved number.
  const [typed, setTyped] = useState<string | null>(null);
  const latestTyped = useRef<string | null>(null);
  const saved = useRef(settings);

  useEffect(() => {
    runCommand<AppSettings>("get_settings")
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
      setError(String(err));
    }
    if (latestTyped.current === text) {
      latestTyped.current = null;
      setTyped(null);
    }
  }

  async function exportBackup() {
    try {
      const text = await runCommand<string>("export_data");
      downloadText(text, backupFileName(), "application/json");
    } catch (err) {
      setError(String(err));
    }
  }

  async function wipe() {
    if (!window.confirm("确定清除所有数据？此操作不可逆！")) return;
    try {
      await runCommand("wipe_all_data");
    } catch (err) {
      setError(String(err));
      return;
    }
    reloadPage();
  }

  return (
    <div style={{ padding: 24, maxWidth: 500 }}>
      <h2 style={{ fontSize: 20, fontWeight: 700, marginBottom: 20 }}>设置</h2>
      <div style={{ display: "flex", flexDirection: "column", gap: 16 }}>
        <div style={cardStyle}>
          <div style={{ display: "flex", alignItems: "center", gap: 8, marginBottom: 10 }}>
            <Shield size={16} color="var(--accent)" />
            <span style={{ fontSize: 14, fontWeight: 600 }}>自动锁定</span>
          </div>
          <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
            <input
              type="number"
              aria-label="自动锁定分钟"
              min={1}
              max={60}
              value={typed ?? String(settings.auto_lock_minutes)}
              onChange={(e) => void changeMinutes(e.target)}
              style={{
                width: 70,
                padding: 8,
                borderRadius: 8,
                border: "1px solid var(--border)",
                background: "var(--bg-primary)",
                color: "var(--text-primary)",
                fontSize: 14,
              }}
            />
            <span style={{ fontSize: 13, color: "var(--text-secondary)" }}>分钟无操作后自动锁定</span>
          </div>
        </div>
        <div style={cardStyle}>
          <button
            type="button"
            onClick={() => void exportBackup()}
            style={{
              ...rowButton,
              border: "1px solid var(--border)",
              background: "var(--bg-primary)",
              color: "var(--text-primary)",
            }}
          >
            <Download size={16} />
            导出数据备份
          </button>
        </div>
        <div style={{ ...cardStyle, border: "1px solid #ff3b3040" }}>
          <button
            type="button"
            onClick={() => void wipe()}
            style={{ ...rowButton, border: "none", background: "#ff3b30", color: "#fff", fontWeight: 600 }}
          >
            <Trash2 size={16} />
            清除所有数据
          </button>
          <div style={{ fontSize: 12, color: "#ff3b30", marginTop: 8 }}>此操作将删除所有健康记录和设置，不可恢复。</div>
        </div>
      </div>
    </div>
  );
}
