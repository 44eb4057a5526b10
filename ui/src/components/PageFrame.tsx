import { useEffect, type ReactNode, type Ref } from "react";
import { loadFamily } from "../lib/family";
import { reportReadFailure } from "../lib/reportReadFailure";
import { MemberSwitcher } from "./MemberSwitcher";
import styles from "./PageFrame.module.css";

/**
 * The frame of every page: fills the main region's height and scrolls its
 * own content under a header row that stays in view, with the heading on
 * the left, then (on the pages of one member's data) the member switcher,
 * and `action` on the right.
 */
export function PageFrame(props: {
  title: string;
  action?: ReactNode;
  /** Shows the member switcher: the page shows the current member's data. */
  memberData?: boolean;
  children?: ReactNode;
  scrollRef?: Ref<HTMLDivElement>;
}) {
  return (
    <div ref={props.scrollRef} className={styles.frame}>
      <div className={styles.header}>
        <h2 className={styles.heading}>{props.title}</h2>
        {props.memberData && <MemberSwitcher />}
        <div className={styles.action}>{props.action}</div>
      </div>
      {props.children}
    </div>
  );
}

/**
 * What a page shows instead of its content while no member is current. It
 * loads the family once: when there is a member after all, one becomes
 * current and the page shows its data.
 */
export function NoMemberNotice() {
  useEffect(() => {
    loadFamily().catch((err: unknown) => reportReadFailure(err, "未能读取家庭成员。"));
  }, []);
  return <div className={styles.notice}>请先添加家庭成员</div>;
}
