// The command client every screen uses: callCommand plus the page-wide rules
// for a locked core, kept here so no screen has to repeat them.
import { usePageStore } from "../../store/page-store";
import { errorTexts } from "../../generated/contract";
import { CommandError, callCommand, errorText } from "./client";
import type { ArgsParameter, CommandName, ResultOf } from "./commands";

/**
 * The failure of a call whose answer arrived after the page went back to the
 * lock screen: the answer belongs to a session that is gone, so nothing is
 * applied and nothing is shown.
 */
export class SessionEndedError extends Error {
  constructor(command: string) {
    super(`“${command}”的结果已作废：页面已回到锁定界面`);
    this.name = "SessionEndedError";
  }
}

/**
 * Calls a command like callCommand. When the main layout is shown and the
 * core answers "应用已锁定", the page returns to the lock screen (the core
 * was locked behind its back) and the failure is passed on, so an action's
 * toast says why. A call whose answer arrives after a return to the lock
 * screen fails with SessionEndedError, whatever the core answered: it must
 * not write into the new session's state.
 */
export async function runCommand<K extends CommandName>(cmd: K, ...rest: ArgsParameter<K>): Promise<ResultOf<K>> {
  const session = usePageStore.getState().session;
  let result: ResultOf<K>;
  try {
    result = await callCommand(cmd, ...rest);
  } catch (err) {
    const state = usePageStore.getState();
    if (state.session !== session) throw new SessionEndedError(cmd);
    if (err instanceof CommandError && err.message === errorTexts.locked && state.view === "main") {
      state.returnToLockScreen("core");
    }
    throw err;
  }
  if (usePageStore.getState().session !== session) throw new SessionEndedError(cmd);
  return result;
}

/** Whether a text is written for people here: it holds Chinese. */
function isChinese(text: string): boolean {
  return /[\u3400-\u9fff]/u.test(text);
}

/**
 * A failed action as one Chinese sentence to show in place: the core's
 * texts are Chinese sentences already ("密码错误") and stay as they are; any
 * other cause follows `sentence` in brackets ("未能读取备份。（NotReadableError）").
 */
export function failureText(err: unknown, sentence: string): string {
  const text = errorText(err);
  return isChinese(text) ? text : `${sentence}（${text}）`;
}

/**
 * Shows a failed action in the error toast as a Chinese sentence. The
 * core's texts are Chinese sentences already ("密码错误") and show as they
 * are; any other cause ("FOREIGN KEY constraint failed", a missing bridge)
 * shows only as the detail after `sentence` ("未能保存记录。"). The failure
 * of a call from a session that has ended shows nothing.
 */
export function reportFailure(err: unknown, sentence = "操作未能完成。"): void {
  if (err instanceof SessionEndedError) return;
  const text = errorText(err);
  const store = usePageStore.getState();
  if (isChinese(text)) store.setError(text);
  else store.setError(sentence, text);
}
