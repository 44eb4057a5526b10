import { useState } from "react";
import styles from "./ClampedText.module.css";

/** Texts longer than this many characters, or of more lines than `CLAMP_LINES`, are clamped. */
const CLAMP_CHARACTERS = 160;
const CLAMP_LINES = 3;

/** True when `text` is shown clamped until expanded. */
export function isLongText(text: string): boolean {
  return [...text].length > CLAMP_CHARACTERS || text.split("\n").length > CLAMP_LINES;
}

/**
 * A text of a list row: shown whole when short; a long one is clamped to
 * three lines with "展开全文" to show it all (and "收起" to clamp it again).
 */
export function ClampedText(props: { text: string; className?: string }) {
  const [expanded, setExpanded] = useState(false);
  const long = isLongText(props.text);
  const clamped = long && !expanded;
  return (
    <div className={props.className}>
      <div className={clamped ? `${styles.text} ${styles.clamped}` : styles.text} data-clamped={clamped || undefined}>
        {props.text}
      </div>
      {long && (
        <button type="button" className={styles.toggle} aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
          {expanded ? "收起" : "展开全文"}
        </button>
      )}
    </div>
  );
}
