// The shell saves a download into the user's download folder and tells the
// page how it went with a "kinfolio-download" window event. The page says
// where the file went, and a file that could not be saved must not look
// like it was.

/** The event's detail: where the file went, or why it could not be saved. */
export type DownloadOutcome =
  | { ok: true; path: string }
  | { ok: false; name?: string; error?: string };

export const DOWNLOAD_EVENT = "kinfolio-download";

/** What the page says about a download: a sentence, and for a failure its technical cause. */
export interface DownloadReport {
  ok: boolean;
  sentence: string;
  detail: string;
}

/** The report of one outcome: "已保存到 …" or "无法保存“…”。" with the cause as detail. */
export function downloadReport(outcome: DownloadOutcome): DownloadReport {
  if (outcome.ok) return { ok: true, sentence: `已保存到 ${outcome.path}`, detail: "" };
  const what = outcome.name ? `“${outcome.name}”` : "文件";
  return { ok: false, sentence: `无法保存${what}。`, detail: outcome.error ?? "" };
}

/** Calls `onReport` for every download outcome until the returned function is called. */
export function listenForDownloads(onReport: (report: DownloadReport) => void): () => void {
  const listener = (event: Event) => {
    onReport(downloadReport((event as CustomEvent<DownloadOutcome>).detail ?? { ok: false }));
  };
  window.addEventListener(DOWNLOAD_EVENT, listener);
  return () => window.removeEventListener(DOWNLOAD_EVENT, listener);
}
