import styles from "./EmptyLine.module.css";

/** The one line shown in place of an empty list. */
export function EmptyLine(props: { text: string }) {
  return <div className={styles.empty}>{props.text}</div>;
}
