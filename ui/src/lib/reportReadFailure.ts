import { CommandError, errorText } from "./api/client";
import { SessionEndedError } from "./api/run-command";
import { errorTexts } from "../generated/contract";
import { usePageStore } from "../store/page-store";

/**
 * Shows in the error toast that a read failed and what the page shows
 * instead: `sentence` says both ("未能读取设置，显示的是默认值。") and the
 * cause follows as the detail, even when it is a Chinese sentence of the
 * core's own, so the toast never reads as if nothing was missed. Nothing is
 * shown for a call of a session that has ended, nor for "应用已锁定": the
 * page has gone back to the lock screen, which says why.
 */
export function reportReadFailure(err: unknown, sentence: string): void {
  if (err instanceof SessionEndedError) return;
  if (err instanceof CommandError && err.message === errorTexts.locked) return;
  usePageStore.getState().setError(sentence, errorText(err));
}
