/** The one line shown in place of an empty list. */
export function EmptyLine(props: { text: string }) {
  return (
    <div style={{ textAlign: "center", padding: 40, color: "var(--text-secondary)" }}>{props.text}</div>
  );
}
