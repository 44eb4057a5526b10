// The shell's actions (window.kinfolioShell): the system print dialog for
// the page as it stands, the page printed to a PDF where the user chooses in
// the save dialog, and a saved file shown in its folder. Absent where the
// page runs outside the app (a test, a browser).

export interface ShellActions {
  print(): Promise<void>;
  savePdf(fileName: string): Promise<void>;
  /** Shows a file the shell saved in this run in the file manager (absent in older shells). */
  showFile?(path: string): Promise<void>;
  /** Opens an attached file in the system's program for its type (a private copy, removed at exit). */
  openAttachment?(id: string): Promise<void>;
}

export function shellActions(): ShellActions | null {
  const shell = (window as { kinfolioShell?: ShellActions }).kinfolioShell;
  return shell && typeof shell.print === "function" && typeof shell.savePdf === "function" ? shell : null;
}

/** The PDF's file name: what it is, whose, and the date it was made. */
export function pdfFileName(what: string, memberName: string, today: string): string {
  return `${what}-${memberName.replace(/[/\\:*?"<>|\s]+/g, "_")}-${today}.pdf`;
}
