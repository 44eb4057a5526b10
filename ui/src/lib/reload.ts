/** Reloads the whole page: the page's state starts afresh at the lock screen. */
export function reloadPage(): void {
  window.location.reload();
}
