import { useCallback, useEffect, useRef, useState } from "react";
import { DOWNLOAD_EVENT, downloadFailureText, type DownloadOutcome } from "./downloadOutcome";

/**
 * The outcome of the next file the shell saves (a download or a PDF), as a
 * line to show: "已保存到 …" or why it failed. `expect()` is called just
 * before starting the save; the next "kinfolio-download" event answers it.
 */
export function useFileOutcome(): { message: string; expect: () => void; fail: (text: string) => void } {
  const [message, setMessage] = useState("");
  const stop = useRef<(() => void) | null>(null);

  useEffect(() => () => stop.current?.(), []);

  const expect = useCallback(() => {
    stop.current?.();
    setMessage("正在保存…");
    const listener = (event: Event) => {
      const outcome = (event as CustomEvent<DownloadOutcome>).detail ?? { ok: false };
      setMessage(outcome.ok ? `已保存到 ${outcome.path}` : (downloadFailureText(outcome) ?? ""));
      stop.current?.();
    };
    window.addEventListener(DOWNLOAD_EVENT, listener);
    stop.current = () => {
      window.removeEventListener(DOWNLOAD_EVENT, listener);
      stop.current = null;
    };
  }, []);

  const fail = useCallback((text: string) => {
    stop.current?.();
    setMessage(text);
  }, []);

  return { message, expect, fail };
}
