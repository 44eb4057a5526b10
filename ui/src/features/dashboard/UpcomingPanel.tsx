import { useEffect, useState } from "react";
import { runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { todayLocal } from "../../lib/dates";
import type { DueItem } from "../../types";
import { DueBadge } from "../../components/DueBadge";
import { dueDistance, upcomingItems } from "../../lib/dueTexts";
import styles from "./UpcomingPanel.module.css";

/** How many items the dashboard lists before "查看全部". */
export const UPCOMING_SHOWN = 5;

/**
 * "近期待办": what is overdue or due within 14 days across the family (the
 * overdue first), each with its member; choosing one opens that member's
 * 待办事项.
 */
export function UpcomingPanel() {
  const members = usePageStore((s) => s.members);
  const [items, setItems] = useState<DueItem[] | null>(null);
  const memberKey = members.map((member) => member.id).join(",");

  useEffect(() => {
    let current = true;
    runCommand("get_due_items", { memberId: "" })
      .then((list) => {
        if (current) setItems(list);
      })
      .catch((err: unknown) => {
        if (current) setItems(null);
        reportReadFailure(err, "未能读取近期待办。");
      });
    return () => {
      current = false;
    };
  }, [memberKey]);

  const upcoming = items === null ? [] : upcomingItems(items, members);
  const nameOf = (id: string) => members.find((member) => member.id === id)?.name ?? "";
  const today = todayLocal();
  function open(memberId: string) {
    const store = usePageStore.getState();
    store.setCurrentMemberId(memberId);
    store.setPage("due");
  }
  return (
    <section className={styles.panel} aria-label="近期待办">
      <div className={styles.header}>
        <h3 className={styles.heading}>近期待办</h3>
        {upcoming.length > UPCOMING_SHOWN && (
          <button type="button" className={styles.more} onClick={() => open(upcoming[0].member_id)}>
            {`查看全部 ${upcoming.length} 项`}
          </button>
        )}
      </div>
      {items === null ? (
        <p className={styles.none}>未能读取近期待办</p>
      ) : upcoming.length === 0 ? (
        <p className={styles.none}>近期没有到期或逾期的事项。</p>
      ) : (
        <ul className={styles.list}>
          {upcoming.slice(0, UPCOMING_SHOWN).map((item) => (
            <li key={`${item.member_id}/${item.key}`}>
              <button type="button" className={styles.row} onClick={() => open(item.member_id)}>
                <DueBadge item={item} />
                <span className={styles.member}>{nameOf(item.member_id)}</span>
                <span className={styles.title}>{item.title}</span>
                <span className={styles.date}>{`${item.due_date} · ${dueDistance(today, item.due_date)}`}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
