import { Plus } from "lucide-react";

/** The accent button with a plus icon in a page's header row. */
export function PrimaryButton(props: { label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      style={{
        display: "flex",
        alignItems: "center",
        gap: 6,
        padding: "8px 14px",
        borderRadius: 8,
        border: "none",
        background: "var(--accent)",
        color: "#fff",
        fontSize: 13,
        fontWeight: 600,
        cursor: "pointer",
      }}
    >
      <Plus size={16} />
      {props.label}
    </button>
  );
}
