import type { CSSProperties } from "react";

/** Text, date and select fields of the editor dialogs. */
export const editorFieldStyle: CSSProperties = {
  width: "100%",
  padding: 10,
  borderRadius: 8,
  border: "1px solid var(--border)",
  background: "var(--bg-secondary)",
  color: "var(--text-primary)",
  fontSize: 14,
};

/** The multi-line text fields of the editor dialogs: drawn as the others, resizable in height only. */
export const editorTextAreaStyle: CSSProperties = { ...editorFieldStyle, resize: "vertical" };

/** A row of equal columns 10 px apart inside an editor dialog. */
export function columnsStyle(count: number): CSSProperties {
  return { display: "grid", gridTemplateColumns: `repeat(${count}, 1fr)`, gap: 10 };
}
