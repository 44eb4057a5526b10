// Hands a text to the webview as a file download.

/** How long the object URL stays valid after the click, so WebKit can start reading it. */
const REVOKE_DELAY_MS = 1000;

/** Saves `text` (UTF-8) as a file named `fileName` with content type `type`. */
export function downloadText(text: string, fileName: string, type: string): void {
  const blob = new Blob([text], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_DELAY_MS);
}
