// The shell saves a download into the user's download folder and tells the
// page how it went with a "kinfolio-download" window event. A file that
// could not be saved must not look like it was, so a failure becomes a
// sentence the page shows, with the technical cause after it.

/** The event's detail: where the file went, or why it could not be saved. */
export type DownloadOutcome =
  | { ok: true; path: string }
  | { ok: false; name?: string; error?: string };

export const DOWNLOAD_EVENT = "kinfolio-download";

/** The text shown for a failed download ("无法保存“…”。（cause）"), or null when the download succeeded. */
export function downloadFailureText(outcome: DownloadOutcome): string | null {
  if (outcome.ok) return null;
  const what = outcome.name ? `“${outcome.name}”` : "文件";
  return outcome.error ? `无法保存${what}。（${outcome.error}）` : `无法保存${what}。`;
}
