import type { ReactNode, Ref } from "react";
import styles from "./PageFrame.module.css";

/**
 * The frame of the members, vitals and records pages: fills the main
 * region's height and scrolls its own content; header row with the heading
 * on the left and `action` on the right.
 */
export function PageFrame(props: {
  title: string;
  action?: ReactNode;
  children?: ReactNode;
  scrollRef?: Ref<HTMLDivElement>;
}) {
  return (
    <div ref={props.scrollRef} className={styles.frame}>
      <div className={styles.header}>
        <h2 className={styles.heading}>{props.title}</h2>
        {props.action}
      </div>
      {props.children}
    </div>
  );
}

/** What a page shows instead of its content while no member is current. */
export function NoMemberNotice() {
  return <div className={styles.notice}>请先添加家庭成员</div>;
}
