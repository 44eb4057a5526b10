import { useCallback, useEffect, useRef, useState } from "react";
import { DOWNLOAD_EVENT, SAVE_CANCELLED_TEXT, downloadFailureText, type DownloadOutcome } from "./downloadOutcome";

/**
 * The outcome of the next file the shell saves (a download or a PDF), as a
 * line to show: "已保存到 …", that the save dialog was cancelled, or why it
 * failed; `savedPath` is the saved file's path ("" until one is saved).
 * `expect()` is called just before starting the save; the next
 * "kinfolio-download" event answers it.
 */
export function useFileOutcome(): { message: string; savedPath: string; expect: () => void; fail: (text: string) => void } {
  const [message, setMessage] = useState("");
  const [savedPath, setSavedPath] = useState("");
  const stop = useRef<(() => void) | null>(null);

  useEffect(() => () => stop.current?.(), []);

  const expect = useCallback(() => {
    stop.current?.();
    setMessage("正在保存…");
    setSavedPath("");
    const listener = (event: Event) => {
      const outcome = (event as CustomEvent<DownloadOutcome>).detail ?? { ok: false };
      if (outcome.ok) {
        setMessage(`已保存到 ${outcome.path}`);
        setSavedPath(outcome.path);
      } else {
        setMessage(outcome.cancelled === true ? SAVE_CANCELLED_TEXT : (downloadFailureText(outcome) ?? ""));
      }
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
    setSavedPath("");
  }, []);

  return { message, savedPath, expect, fail };
}
