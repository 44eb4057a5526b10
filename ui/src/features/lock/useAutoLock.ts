import { useEffect } from "react";
import { callCommand } from "../../lib/api/client";
import { runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";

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
 * minutes, and after that many minutes without a pointer, key or wheel
 * event sends `lock` and returns the page to the lock screen, which says
 * "已自动锁定"; the page, the member and an open editor's draft are kept in
 * memory for the unlock.
 */
export function useAutoLock(): void {
  const minutes = usePageStore((s) => s.autoLockMinutes);

  useEffect(() => {
    runCommand("get_settings")
      .then((settings) => usePageStore.getState().setAutoLockMinutes(settings.auto_lock_minutes))
      .catch(() => {});
  }, []);

  useEffect(() => {
    const limitMs = autoLockLimitMinutes(minutes) * 60_000;
    let lastActivity = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;

    const check = () => {
      const idle = Date.now() - lastActivity;
      if (idle < limitMs) {
        timer = setTimeout(check, limitMs - idle);
        return;
      }
      timer = undefined;
      void callCommand("lock")
        .catch(() => {})
        .finally(() => usePageStore.getState().returnToLockScreen("auto"));
    };
    const onActivity = () => {
      lastActivity = Date.now();
    };

    for (const type of ACTIVITY_EVENTS) window.addEventListener(type, onActivity, { capture: true, passive: true });
    timer = setTimeout(check, limitMs);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      for (const type of ACTIVITY_EVENTS) window.removeEventListener(type, onActivity, { capture: true });
    };
  }, [minutes]);
}
