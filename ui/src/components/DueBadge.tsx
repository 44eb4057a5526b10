import type { DueItem } from "../types";
import { badgeKind, itemBadge } from "../lib/dueTexts";
import styles from "./DueBadge.module.css";

/** A due item's state as a coloured badge: 已完成, 即将到期, 已逾期, 以后 or 不适用. */
export function DueBadge(props: { item: Pick<DueItem, "state" | "not_applicable"> }) {
  return (
    <span className={styles.badge} data-state={badgeKind(props.item)}>
      {itemBadge(props.item)}
    </span>
  );
}
