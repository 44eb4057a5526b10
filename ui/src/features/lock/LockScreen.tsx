import { useEffect, useState } from "react";
import { Heart, Lock } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import buttons from "../../components/buttons.module.css";
import styles from "./LockScreen.module.css";

/**
 * First view after every start: sets up the master password when none
 * exists yet (setup mode), otherwise unlocks with it. Until the core says
 * whether a password exists, it is in unlock mode.
 */
export function LockScreen() {
  const setView = usePageStore((s) => s.setView);
  const setError = usePageStore((s) => s.setError);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [needsSetup, setNeedsSetup] = useState<boolean | null>(null);

  useEffect(() => {
    runCommand("check_has_master_password")
      .then((has) => setNeedsSetup(!has))
      .catch(() => {});
  }, []);

  const setupMode = needsSetup === true;

  async function submit() {
    if (setupMode) {
      if (password.length < 4) {
        setError("密码至少4位");
        return;
      }
      if (password !== confirmation) {
        setError("两次密码不一致");
        return;
      }
    }
    try {
      await runCommand(setupMode ? "setup_master_password" : "unlock", { password });
      setView("main");
    } catch (err) {
      reportFailure(err);
    }
  }

  return (
    <div className={styles.screen}>
      <div className={styles.brand}>
        <Heart size={28} aria-hidden />
        <h1 className={styles.name}>Mendora</h1>
      </div>
      <div className={styles.card}>
        <div className={styles.heading}>
          <Lock size={18} aria-hidden />
          <span className={styles.headingText}>{setupMode ? "设置主密码" : "输入密码解锁"}</span>
        </div>
        <input
          type="password"
          placeholder="输入密码"
          aria-label="密码"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !setupMode) void submit();
          }}
          className={styles.field}
        />
        {setupMode && (
          <input
            type="password"
            placeholder="确认密码"
            aria-label="确认密码"
            value={confirmation}
            onChange={(e) => setConfirmation(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void submit();
            }}
            className={styles.field}
          />
        )}
        <button type="button" onClick={() => void submit()} className={`${buttons.primary} ${styles.submit}`}>
          {setupMode ? "创建" : "解锁"}
        </button>
      </div>
    </div>
  );
}
