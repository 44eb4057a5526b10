// The command client every screen uses: callCommand plus the page-wide rules
// for a locked core, kept here so no screen has to repeat them.
import { callCommand } from "../lib/command";
import { usePageStore } from "./page-store";

/** The core's answer to a data command while no data key is held. */
export const LOCKED_TEXT = "应用已锁定";

/** A promise that never settles: the answer of a discarded session goes nowhere. */
function dropped<T>(): Promise<T> {
  return new Promise<T>(() => {});
}

/**
 * Calls a command like callCommand. When the main layout is shown and the
 * core answers "应用已锁定", the page returns to the lock screen (the core
 * was locked behind its back) and the failure is passed on, so an action's
 * toast says why. Answers to calls made before a return to the lock screen
 * are dropped: they must not write into the new session's state.
 */
export async function runCommand<T = unknown>(cmd: string, args: object = {}): Promise<T> {
  const session = usePageStore.getState().session;
  let result: T;
  try {
    result = await callCommand<T>(cmd, args);
  } catch (err) {
    const state = usePageStore.getState();
    if (state.session !== session) return dropped<T>();
    if (err === LOCKED_TEXT && state.view === "main") state.returnToLockScreen();
    throw err;
  }
  if (usePageStore.getState().session !== session) return dropped<T>();
  return result;
}
