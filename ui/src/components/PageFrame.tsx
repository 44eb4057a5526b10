import type { ReactNode } from "react";

/**
 * The frame of the members, vitals and records pages: fills the main
 * region's height and scrolls its own content; header row with the heading
 * on the left and `action` on the right.
 */
export function PageFrame(props: {
  title: string;
  action?: ReactNode;
  children?: ReactNode;
  scrollRef?: React.Ref<HTMLDivElement>;
}) {
  return (
    <div ref={props.scrollRef} style={{ padding: 24, height: "100%", overflowY: "auto" }}>
      <div
        style={{
          display: "flex",
          justifyContent: "space-between",
          alignItems: "center",
          marginBottom: 16,
        }}
      >
        <h2 style={{ fontSize: 20, fontWeight: 700 }}>{props.title}</h2>
        {props.action}
      </div>
      {props.children}
    </div>
  );
}

/** What a page shows instead of its content while no member is current. */
export function NoMemberNotice() {
  return <div style={{ padding: 24, color: "var(--text-secondary)" }}>请先添加家庭成员</div>;
}
