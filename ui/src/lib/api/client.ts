// The page's one way into the core: the shell injects window.kinfolio.invoke,
// which resolves with the command's parsed JSON result or rejects with an
// Error carrying the core's error text.
import type { ArgsParameter, CommandName, ResultOf } from "./commands";

export interface KinfolioBridge {
  invoke(cmd: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    kinfolio?: KinfolioBridge;
  }
}

/** A command that failed: `message` is the core's text, unchanged. */
export class CommandError extends Error {
  readonly command: string;
  constructor(command: string, message: string) {
    super(message);
    this.name = "CommandError";
    this.command = command;
  }
}

export const BRIDGE_MISSING = "未连接到应用核心（window.kinfolio 不存在）";

/**
 * Calls command `cmd` with its arguments (none for a command that takes
 * none). Resolves with the command's result; rejects with a CommandError
 * whose message is the core's error text, whatever form the bridge
 * rejected with.
 */
export async function callCommand<K extends CommandName>(cmd: K, ...rest: ArgsParameter<K>): Promise<ResultOf<K>> {
  const bridge = window.kinfolio;
  if (!bridge) throw new CommandError(cmd, BRIDGE_MISSING);
  try {
    return (await bridge.invoke(cmd, rest[0] ?? {})) as ResultOf<K>;
  } catch (err) {
    throw new CommandError(cmd, errorText(err));
  }
}

/** The text of a failure value: an Error's message, or the value itself. */
export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (err !== null && typeof err === "object" && "message" in err) {
    return String((err as { message: unknown }).message ?? err);
  }
  return String(err);
}
