import type { ReactNode } from "react";
import { Pencil, Trash2 } from "lucide-react";

/** A list: its items stacked 8 px apart. */
export function List(props: { children?: ReactNode }) {
  return (
    <div role="list" style={{ display: "flex", flexDirection: "column", gap: 8 }}>
      {props.children}
    </div>
  );
}

const iconButton: React.CSSProperties = {
  border: "none",
  background: "none",
  cursor: "pointer",
  display: "flex",
  alignItems: "center",
};

/**
 * One card of a list: `children` left to right, then the edit (pencil) and
 * delete (bin) buttons at its right end.
 */
export function ListRow(props: { children?: ReactNode; onEdit: () => void; onDelete: () => void }) {
  return (
    <div
      role="listitem"
      style={{
        display: "flex",
        alignItems: "center",
        gap: 12,
        padding: "14px 16px",
        borderRadius: 10,
        background: "var(--bg-secondary)",
        border: "1px solid var(--border)",
      }}
    >
      {props.children}
      <button type="button" aria-label="编辑" onClick={props.onEdit} style={iconButton}>
        <Pencil size={15} color="var(--text-secondary)" />
      </button>
      <button type="button" aria-label="删除" onClick={props.onDelete} style={iconButton}>
        <Trash2 size={15} color="#ff3b30" />
      </button>
    </div>
  );
}
