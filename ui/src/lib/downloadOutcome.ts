// The shell saves a download into the user's download folder and tells the
// page how it went with a "kinfolio-download" window event. A backup that
// could not be saved must not look like it was, so a failure becomes a
// message the page shows.

/** The event's detail: where the file went, or why it could not be saved. */
export type DownloadOutcome =
  | { ok: true; path: string }
  | { ok: false; name?: string; error?: string };

export const DOWNLOAD_EVENT = "kinfolio-download";

/** The text shown for a failed download, or null when the download succeeded. */
export function downloadFailureText(outcome: DownloadOutcome): string | null {
  if (outcome.ok) return null;
  const what = outcome.name ? `“${outcome.name}”` : "文件";
  return `无法保存${what}: ${outcome.error ?? "未知错误"}`;
}

/** Calls `onFailure` with the text of every failed download until the returned function is called. */
export function listenForDownloadFailures(onFailure: (text: string) => void): () => void {
  const listener = (event: Event) => {
    const text = downloadFailureText((event as CustomEvent<DownloadOutcome>).detail ?? { ok: false });
    if (text) onFailure(text);
  };
  window.addEventListener(DOWNLOAD_EVENT, listener);
  return () => window.removeEventListener(DOWNLOAD_EVENT, listener);
}
