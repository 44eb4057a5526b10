// The page's one way into the core: the shell injects window.kinfolio.invoke,
// which resolves with the command's parsed JSON result or rejects with an
// Error carrying the core's error text.

export interface KinfolioBridge {
  invoke(cmd: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    kinfolio?: KinfolioBridge;
  }
}

export const BRIDGE_MISSING = "未连接到应用核心（window.kinfolio 不存在）";

/**
 * Calls command `cmd` with `args`. Resolves with the command's result; rejects
 * with the failure as a plain string (the core's error text, unchanged), so
 * every screen can put the rejection straight into the error toast.
 */
export async function callCommand<T = unknown>(cmd: string, args: object = {}): Promise<T> {
  const bridge = window.kinfolio;
  if (!bridge) throw BRIDGE_MISSING;
  try {
    return (await bridge.invoke(cmd, args)) as T;
  } catch (err) {
    throw errorText(err);
  }
}

/** The text of a failure value: an Error's message, or the value itself. */
export function errorText(err: unknown): string {
  if (err !== null && typeof err === "object" && "message" in err) {
    return String((err as { message: unknown }).message ?? err);
  }
  return String(err);
}
