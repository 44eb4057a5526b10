import type { ReactNode } from "react";

/**
 * A modal editor over the whole window (sidebar included), below the error
 * toast. Neither a click on the dark layer nor a key closes it: only
 * "取消" (onCancel) or a successful "保存" (onSave, decided by the caller).
 */
export function EditorDialog(props: {
  title: string;
  width: number;
  scrollable?: boolean;
  onCancel: () => void;
  onSave: () => void;
  children?: ReactNode;
}) {
  return (
    <div
      style={{
        position: "fixed",
        inset: 0,
        zIndex: 100,
        background: "rgba(0,0,0,0.5)",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
      }}
    >
      <div
        role="dialog"
        aria-label={props.title}
        style={{
          width: props.width,
          background: "var(--bg-primary)",
          borderRadius: 16,
          padding: 24,
          ...(props.scrollable ? { maxHeight: "80vh", overflowY: "auto" } : {}),
        }}
      >
        <h3 style={{ fontSize: 16, fontWeight: 700, marginBottom: 16 }}>{props.title}</h3>
        <div style={{ display: "flex", flexDirection: "column", gap: 12 }}>{props.children}</div>
        <div style={{ display: "flex", gap: 10, marginTop: 16 }}>
          <button
            type="button"
            onClick={props.onCancel}
            style={{
              flex: 1,
              padding: 10,
              borderRadius: 8,
              border: "1px solid var(--border)",
              background: "var(--bg-secondary)",
              color: "var(--text-primary)",
              cursor: "pointer",
            }}
          >
            取消
          </button>
          <button
            type="button"
            onClick={props.onSave}
            style={{
              flex: 1,
              padding: 10,
              borderRadius: 8,
              border: "none",
              background: "var(--accent)",
              color: "#fff",
              fontWeight: 600,
              cursor: "pointer",
            }}
          >
            保存
          </button>
        </div>
      </div>
    </div>
  );
}
