import { isFlagged, type Flag } from "./bands";
import styles from "./FlagBadge.module.css";

/** An out-of-range value's word in a coloured frame ("发热", "偏高"); nothing for a normal value. */
export function FlagBadge(props: { flag: Flag | null }) {
  const { flag } = props;
  if (!isFlagged(flag)) return null;
  return (
    <span className={`${styles.badge} ${styles[flag.tone]}`} data-tone={flag.tone}>
      {flag.word}
    </span>
  );
}
