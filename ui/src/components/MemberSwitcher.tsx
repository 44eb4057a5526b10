import { useEffect } from "react";
import { loadFamily } from "../lib/family";
import { reportReadFailure } from "../lib/reportReadFailure";
import { usePageStore } from "../store/page-store";
import styles from "./MemberSwitcher.module.css";

/**
 * Whose data the page shows, and the one place to switch to another
 * member: the store's current member, shared by every data page.
 */
export function MemberSwitcher() {
  const members = usePageStore((s) => s.members);
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const setCurrentMemberId = usePageStore((s) => s.setCurrentMemberId);

  useEffect(() => {
    loadFamily().catch((err: unknown) => reportReadFailure(err, "未能读取家庭成员。"));
  }, []);

  if (members.length === 0) return null;
  return (
    <label className={styles.switcher}>
      <span className={styles.caption}>成员</span>
      <select
        aria-label="成员"
        value={currentMemberId}
        onChange={(e) => setCurrentMemberId(e.target.value)}
        className={styles.select}
      >
        {members.map((member) => (
          <option key={member.id} value={member.id}>
            {member.name}
          </option>
        ))}
      </select>
    </label>
  );
}
