// The shell saves a download (or a PDF) where the user chooses in the save
// dialog and tells the page how it went with a "kinfolio-download" window
// event. A file that could not be saved must not look like it was, so a
// failure becomes a sentence the page shows, with the technical cause after
// it; a dialog the user cancelled is no failure and is said as such.

/** The event's detail: where the file went, that the user cancelled the save dialog, or why it could not be saved. */
export type DownloadOutcome =
  | { ok: true; path: string }
  | { ok: false; cancelled?: boolean; name?: string; error?: string };

/** What the page says after the user cancelled the save dialog. */
export const SAVE_CANCELLED_TEXT = "已取消保存，未保存任何文件。";

export const DOWNLOAD_EVENT = "kinfolio-download";

/** The text shown for a failed download ("无法保存“…”。（cause）"), or null when the download succeeded or was cancelled. */
export function downloadFailureText(outcome: DownloadOutcome): string | null {
  if (outcome.ok || outcome.cancelled === true) return null;
  const what = outcome.name ? `“${outcome.name}”` : "文件";
  return outcome.error ? `无法保存${what}。（${outcome.error}）` : `无法保存${what}。`;
}
