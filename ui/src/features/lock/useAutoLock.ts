import { useEffect } from "react";
import { errorText } from "../../lib/api/client";
import { runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { LOCK_FAILED_TEXT, lockCore } from "./lockCore";

/** Minutes used until the stored setting has been read. */
export const DEFAULT_AUTO_LOCK_MINUTES = 5;

/** Page events that count as the user being active. */
const ACTIVITY_EVENTS = ["pointerdown", "pointermove", "keydown", "wheel"] as const;

/** The stored minutes as an idle limit: below 1 counts as 1, above 1440 (a day) as 1440. */
export function autoLockLimitMinutes(stored: number | null): number {
  if (stored === null || !Number.isFinite(stored)) return DEFAULT_AUTO_LOCK_MINUTES;
  return Math.min(1440, Math.max(1, stored));
}

/**
 * While mounted (the main layout is shown): reads the stored auto-lock
 * minutes (a failed read says so and keeps the default), and after that
 * many minutes without a pointer, key or wheel event locks the core and
 * returns the page to the lock screen, which says "已自动锁定"; the page,
 * the member and an open editor's draft are kept in memory for the unlock.
 * When the core cannot be locked (two tries) the page stays as it is, says
 * so, and tries again after the next idle period: a lock screen over an
 * unlocked core would only look safe.
 */
export function useAutoLock(): void {
  const minutes = usePageStore((s) => s.autoLockMinutes);

  useEffect(() => {
    runCommand("get_settings")
      .then((settings) => usePageStore.getState().setAutoLockMinutes(settings.auto_lock_minutes))
      .catch((err: unknown) =>
        reportReadFailure(err, `未能读取自动锁定设置，暂按 ${DEFAULT_AUTO_LOCK_MINUTES} 分钟无操作后锁定。`),
      );
  }, []);

  useEffect(() => {
    const limitMs = autoLockLimitMinutes(minutes) * 60_000;
    let lastActivity = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stopped = false;

    const check = () => {
      const idle = Date.now() - lastActivity;
      if (idle < limitMs) {
        timer = setTimeout(check, limitMs - idle);
        return;
      }
      timer = undefined;
      lockCore().then(
        () => usePageStore.getState().returnToLockScreen("auto"),
        (err: unknown) => {
          if (stopped) return;
          usePageStore.getState().setError(LOCK_FAILED_TEXT, errorText(err));
          lastActivity = Date.now();
          timer = setTimeout(check, limitMs);
        },
      );
    };
    const onActivity = () => {
      lastActivity = Date.now();
    };

    for (const type of ACTIVITY_EVENTS) window.addEventListener(type, onActivity, { capture: true, passive: true });
    timer = setTimeout(check, limitMs);
    return () => {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
      for (const type of ACTIVITY_EVENTS) window.removeEventListener(type, onActivity, { capture: true });
    };
  }, [minutes]);
}
