import { callCommand } from "../../lib/api/client";

/** The error toast's sentence when the core could not be locked: the page stays unlocked and says so. */
export const LOCK_FAILED_TEXT = "未能锁定应用，数据仍处于解锁状态。";

/**
 * Sends `lock`, and once more when the first try fails (a transient fault
 * of the bridge or the command thread). Resolves when the core answered
 * that it locked; rejects with the second failure, in which case the core
 * may still hold the data key and the page must not show the lock screen.
 */
export async function lockCore(): Promise<void> {
  try {
    await callCommand("lock");
  } catch {
    await callCommand("lock");
  }
}
