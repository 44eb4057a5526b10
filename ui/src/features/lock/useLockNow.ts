import { useCallback, useEffect, useRef } from "react";
import { errorText } from "../../lib/api/client";
import { usePageStore } from "../../store/page-store";
import { LOCK_FAILED_TEXT, lockCore } from "./lockCore";

/** Whether a key press is Ctrl+L (the L key in any layout or input method, without Alt or Shift). */
export function isLockShortcut(event: KeyboardEvent): boolean {
  if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return false;
  return event.code === "KeyL" || event.key === "l" || event.key === "L";
}

/**
 * While mounted (the main layout is shown): returns the function that locks
 * at once, and runs it on Ctrl+L wherever the focus is (a field, a dialog),
 * the key press going nowhere else, so no "l" is typed. It locks as the
 * idle auto-lock does (lockCore, two tries), then shows the lock screen,
 * keeping the page, the member and an open editor's draft for the unlock;
 * when the core cannot be locked the page stays unlocked and says so. A
 * second press while a lock is on its way adds nothing.
 */
export function useLockNow(): () => void {
  const pending = useRef(false);
  const mounted = useRef(true);

  const lockNow = useCallback(() => {
    if (pending.current) return;
    pending.current = true;
    lockCore().then(
      () => {
        pending.current = false;
        usePageStore.getState().returnToLockScreen("manual");
      },
      (err: unknown) => {
        pending.current = false;
        if (mounted.current) usePageStore.getState().setError(LOCK_FAILED_TEXT, errorText(err));
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    const onKey = (event: KeyboardEvent) => {
      if (!isLockShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) lockNow();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => {
      mounted.current = false;
      window.removeEventListener("keydown", onKey, { capture: true });
    };
  }, [lockNow]);

  return lockNow;
}
