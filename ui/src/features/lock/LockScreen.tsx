import { useEffect, useRef, useState } from "react";
import { Heart, Lock } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { newPasswordProblem } from "../../lib/passwordRule";
import { Toasts } from "../../components/Toasts";
import buttons from "../../components/buttons.module.css";
import styles from "./LockScreen.module.css";

/**
 * First view after every start and every lock: sets up the master password
 * when none exists yet (setup mode), otherwise unlocks with it. Until the
 * core says whether a password exists, it is in unlock mode (and stays in it,
 * saying why, when the core cannot answer). The password
 * field has the focus whenever the screen shows; after a lock the screen
 * says why, and the unlock returns to where the lock left the page.
 */
export function LockScreen() {
  const setError = usePageStore((s) => s.setError);
  const lockNotice = usePageStore((s) => s.lockNotice);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [needsSetup, setNeedsSetup] = useState<boolean | null>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    passwordField.current?.focus();
    // Coming back to the window puts the caret in the field again.
    const refocus = () => {
      if (!(document.activeElement instanceof HTMLInputElement)) passwordField.current?.focus();
    };
    window.addEventListener("focus", refocus);
    return () => window.removeEventListener("focus", refocus);
  }, []);

  useEffect(() => {
    runCommand("check_has_master_password")
      .then((has) => setNeedsSetup(!has))
      .catch((err: unknown) => reportReadFailure(err, "未能确认是否已设置主密码，请输入密码解锁。"));
  }, []);

  const setupMode = needsSetup === true;

  async function submit() {
    if (setupMode) {
      const problem = newPasswordProblem(password, confirmation);
      if (problem) {
        setError(problem.text);
        return;
      }
    }
    try {
      await runCommand(setupMode ? "setup_master_password" : "unlock", { password });
      usePageStore.getState().enterMainLayout();
    } catch (err) {
      reportFailure(err, "未能解锁。");
      passwordField.current?.focus();
    }
  }

  return (
    <div className={styles.screen}>
      <div className={styles.brand}>
        <Heart size={28} aria-hidden />
        <h1 className={styles.name}>Mendora</h1>
      </div>
      <form
        className={styles.card}
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <div className={styles.heading}>
          <Lock size={18} aria-hidden />
          <span className={styles.headingText}>{setupMode ? "设置主密码" : "输入密码解锁"}</span>
        </div>
        {lockNotice && (
          <p role="status" className={styles.notice}>
            {lockNotice}
          </p>
        )}
        <input
          ref={passwordField}
          type="password"
          placeholder="输入密码"
          aria-label="密码"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            // Enter submits in unlock mode; in setup mode the second field is still to fill.
            if (e.key !== "Enter") return;
            e.preventDefault();
            if (!setupMode) void submit();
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
              if (e.key !== "Enter") return;
              e.preventDefault();
              void submit();
            }}
            className={styles.field}
          />
        )}
        <button type="submit" className={`${buttons.primary} ${styles.submit}`}>
          {setupMode ? "创建" : "解锁"}
        </button>
      </form>
      <Toasts placement="lock" />
    </div>
  );
}
