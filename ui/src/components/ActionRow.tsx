import type { ReactNode } from "react";
import styles from "./ActionRow.module.css";

/** Several buttons side by side at the right end of a page's header row. */
export function ActionRow(props: { children?: ReactNode }) {
  return <div className={styles.row}>{props.children}</div>;
}
